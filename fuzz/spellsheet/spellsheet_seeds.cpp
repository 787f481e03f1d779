// Writes a few seed inputs for the spell sheet fuzz target into the folder given as argument.
#include <string>

#include "../SeedFiles.h"

int main(int argc, char** argv) {
  const std::string seeds[] = {
      "#;record id;ready image;grey image;spell button id;gem price\n"
      "fire;3000;brim/data/spells/fire_ready;brim/data/spells/fire_grey;0;5\n",
      "\xEF\xBB\xBF#x;7;a;b;1;2\r\n\r\nshort\n;;;;;\n",
      "a; 1 ;\tp\t;q;2;3\nb\nc;9\n",
      "a;-2147483649;p;q;99999999999;x\n#\n#;\n",
      "",
  };
  return fuzzseeds::WriteSeedsMain(argc, argv, seeds);
}
