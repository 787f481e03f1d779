#pragma once
// The generator's steps, each writing below the staging root.
#include <set>
#include <string>

#include "Common.h"

namespace gen {

void WriteLevelArt(const fs::path& levelFile, const fs::path& root, std::string& probeTable);
void WriteFonts(const fs::path& description, const fs::path& fontDir, const std::set<char32_t>& extra,
                const fs::path& root);
void WriteSounds(const fs::path& sheet, const fs::path& root);
void WriteMusic(const fs::path& description, const fs::path& root);
void WriteAnimation(const fs::path& description, const fs::path& out);
void WriteParticleAtlases(const fs::path& particleFile, const fs::path& root);
// Each logo is shown centred on the design screen; its probe is a point of its fill there.
void WriteLogos(const fs::path& logoIni, const fs::path& root, std::string& probeTable);

}  // namespace gen
