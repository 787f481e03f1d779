// Writes a few seed inputs for the logo/logo.ini fuzz target into the folder given as argument.
#include <string>

#include "../SeedFiles.h"

int main(int argc, char** argv) {
  const std::string seeds[] = {
      "studio;studio_logo,engine_logo\n",
      "\xEF\xBB\xBFx; a , b\r\n\r\ny;c\r\n",
      "a,b\n\r\n;;\n,,,\n",
      "x;a,,b;tail\n \t \n",
      "",
  };
  return fuzzseeds::WriteSeedsMain(argc, argv, seeds);
}
