#pragma once
// Interface pictures composed from the art package: a dialog frame, a nine-sliced button, an
// icon set into either, a caption, a gold star; and the grey form of a recharging spell button.
#include <map>
#include <string>

#include "Art.h"

namespace gen {

// The description kind of these pictures.
inline constexpr const char* kComposedKind = "ui";

// One layer from "ui NAME x y w h key=value..." (the options are listed in Composed.cpp);
// an unknown option stops the run naming the file and line.
void AddComposed(Folder& f, const std::string& name, int x, int y, int w, int h,
                 const std::map<std::string, std::string>& options, const fs::path& file, int line, int& ind);

}  // namespace gen
