# Sourced by the shell tests: tune files they make, written to standard output.
#
# `every_slot_tune SHORTEST_NOTE MEASURES`: a new note in every slot of every voice, measures of
# 256 slots in 3 voices at tempo 100, each the same run of note codes (48 to 107 over and over);
# with shortest note 4 and 200 measures the longest tune the editor allows (71 hours).
every_slot_tune() {
  awk -v shortest="$1" -v measures="$2" 'BEGIN {
    printf " %s  256  %d  3  100 \n", shortest, measures
    for (i = 0; i < 768; ++i) line = line sprintf("%c", 48 + i % 60)
    for (m = 0; m < measures; ++m) print line
  }'
}

# `busy_tune MEASURES`: measures of 16 slots in 3 voices at tempo 18, a new note in every voice in
# every slot (the noise in the bass voice now and then): 15 seconds a measure.
busy_tune() {
  awk -v measures="$1" 'BEGIN {
    printf " 1  16  %d  3  18 \n", measures
    split("36 24 2", lowest, " ")
    for (m = 0; m < measures; ++m) {
      for (v = 0; v < 3; ++v)
        for (j = 0; j < 16; ++j)
          printf "%c", 48 + lowest[v + 1] + ((m * 16 + j) * (5 + 2 * v) + 7 * v) % 37
      printf "\n"
    }
  }'
}
