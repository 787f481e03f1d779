// Writes a few configurations into the corpus folder named by the only argument.
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  // Each row is a file name and its text. dialogs_only.xml names an effect that no Data section
  // defines, and duplicates.xml defines "a" twice, once with a preload attribute that the fuzz
  // target strips before loading.
  const char* seeds[][2] = {
      {"game.xml",
       "<Game><DialogEffects>\n"
       "  <Data><Anim name=\"dialog_fade\" show_anim_data=\"data/anim/dialog_show.anim\" "
       "hide_anim_data=\"data/anim/dialog_hide.anim\"/></Data>\n"
       "  <Dialogs><Options effects=\"dialog_fade\"/></Dialogs>\n"
       "</DialogEffects></Game>\n"},
      {"dialogs_only.xml",
       "<Game><DialogEffects><Dialogs><A effects=\"x\"/><B effects=\"x\"/></Dialogs>"
       "</DialogEffects></Game>"},
      {"duplicates.xml",
       "<Game><DialogEffects><Data><Anim name=\"a\" show_anim_data=\"s\" hide_anim_data=\"h\" "
       "preload=\"1\"/><Anim name=\"a\" show_anim_data=\"s\" hide_anim_data=\"h\"/>"
       "<Fade name=\"b\"/></Data></DialogEffects></Game>"},
      {"empty.xml", "<Game><DialogEffects/></Game>"},
  };
  bool ok = true;
  for (const auto& [name, text] : seeds) {
    std::ofstream f(dir / name, std::ios::binary);
    f << text;
    // A stream that failed to open or to take the text converts to false. ok then stays false, but
    // the loop goes on, so one failure does not keep the other files from being written.
    ok = ok && static_cast<bool>(f);
  }
  return ok ? 0 : 1;
}
