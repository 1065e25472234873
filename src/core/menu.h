// The main menu: the program's only endless loop, offering the commands of a table.
#pragma once

#include <span>
#include <string_view>

namespace psgtune {

struct Session;

// One menu choice: its number, its menu line (" <1> CREATE NEW TUNE") and its command.
struct MenuChoice {
  int number;
  std::string_view line;
  void (*run)(Session&);
};

// Shows "OPTIONS:" and the choices' lines, reads a choice and runs its command, until the choice
// is exactly -1 or the input ends. Any other choice is rounded; one that names no command shows
// the menu again.
void RunMenu(Session& session, std::span<const MenuChoice> choices);

}  // namespace psgtune
