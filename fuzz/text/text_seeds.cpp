// Writes a few seed inputs for the text fuzz target into the folder given as argument.
#include <string>

#include "../SeedFiles.h"

int main(int argc, char** argv) {
  const std::string seeds[] = {
      "%s(0): Html log file\n",
      "%5d|%-5d|%=6d|%05d|%#x|%#o|%b|%+g|%.2f|%E|100%%|%5.5.5d|%",
      "a, ,b,,c\t",
      "Zm9vYmFy\nZm9v",
      std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xC0\xAF\xED\xA0\x80", 15),
      "%9999999999d %.99999g",
  };
  return fuzzseeds::WriteSeedsMain(argc, argv, seeds);
}
