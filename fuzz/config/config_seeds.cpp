// Writes a few seed inputs for the config.xml fuzz target into the folder given as argument.
#include <string>

#include "../SeedFiles.h"

int main(int argc, char** argv) {
  // The position in the array gives the file name, seed0 to seed4. After a plain configuration
  // come one feature listed twice with different values, a root with no children, parameters with
  // repeated, missing and empty names, and a text whose elements are left open.
  const std::string seeds[] = {
      "<?xml version=\"1.0\"?>\n<config><features>\n"
      "<feature name=\"spell_recharge\" is_active=\"true\"/>\n"
      "<feature name=\"reset_premium_points\" is_active=\"0\"/>\n"
      "<feature name=\"low_premium_points_dialog\" is_active=\"1\"/>\n"
      "</features></config>\n",
      "<config><features><feature name=\"spell_recharge\" is_active=\"yes\"/>"
      "<feature name=\"spell_recharge\" is_active=\"true\"/></features></config>",
      "<config/>",
      "<point><param name=\"radius_mult\" value=\"1.5\"/><param name=\"radius_mult\" value=\"2e3x\"/>"
      "<param value=\"-\"/><param name=\"\"/></point>",
      "<config><features><feature name=\"a\" is_active=\"1\">",
  };
  return fuzzseeds::WriteSeedsMain(argc, argv, seeds);
}
