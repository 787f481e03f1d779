/*
 * Prints a state as its number, so unnamed values print too.
 */
#include "game/world/UiState.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, UiState state) { return out << stateCode(state); }
