// Writes a few seed inputs for the strings_en.csv fuzz target into the folder given as argument.
#include <string>

#include "../SeedFiles.h"

using namespace std::string_literals;

int main(int argc, char** argv) {
  const std::string seeds[] = {
      "\xEF\xBB\xBFgame_caption;HarborWatch2\nb1_ok;OK\n",
      "two;Hello\\nWorld\r\nk;a;b\r\nonly\r\n pad \t; v \n\n",
      "slash;\\\ntail;end\\\n\\;\\n\n;;;\n",
      "utf;\xC3\xA9t\xC3\xA9\nbad;\xFF\xC0\xAF\nz;a\0b\n"s,
      "key_without_text\nkey;???\r\n",
  };
  return fuzzseeds::WriteSeedsMain(argc, argv, seeds);
}
