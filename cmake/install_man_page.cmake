# Run by cmake --install: installs the manual page with the full paths of the installed guide,
# table of unusual input, import notes and example tunes, which are known only now (the prefix is
# chosen when cmake --install runs). The page in the checkout defines them as strings, `.ds guide
# docs/guide.md` and so on, and uses them as \*[guide]; here each definition gets the installed
# path.
#
# Set by the install step: PSGTUNE_MAN_PAGE (the page in the checkout), PSGTUNE_STAGED_PAGE
# (where the installed text is written first), PSGTUNE_MANDIR, PSGTUNE_DOCDIR and PSGTUNE_DATADIR
# (as GNUInstallDirs gives them: relative to the prefix, or absolute).

function(psgtune_full_path folder out)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

# A path as roff text: a backslash is \e, a hyphen \- (as the page writes them).
function(psgtune_roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

psgtune_full_path("${PSGTUNE_MANDIR}" mandir)
psgtune_full_path("${PSGTUNE_DOCDIR}" docdir)
psgtune_full_path("${PSGTUNE_DATADIR}" datadir)

file(READ "${PSGTUNE_MAN_PAGE}" page)
foreach(definition "guide=${docdir}/guide.md" "unusual=${docdir}/unusual-input.md"
                   "importing=${docdir}/importing-midi.md"
                   "examples=${datadir}/psgtune/examples")
  string(FIND "${definition}" "=" equals)
  string(SUBSTRING "${definition}" 0 ${equals} name)
  math(EXPR after "${equals} + 1")
  string(SUBSTRING "${definition}" ${after} -1 path)
  psgtune_roff_text("${path}" path)
  string(REGEX MATCH "\n\\.ds ${name} [^\n]*\n" found "${page}")
  if(found STREQUAL "")
    message(FATAL_ERROR "${PSGTUNE_MAN_PAGE} defines no string ${name} (.ds ${name} ...)")
  endif()
  string(REPLACE "${found}" "\n.ds ${name} ${path}\n" page "${page}")
endforeach()
file(WRITE "${PSGTUNE_STAGED_PAGE}" "${page}")
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${PSGTUNE_STAGED_PAGE}")
