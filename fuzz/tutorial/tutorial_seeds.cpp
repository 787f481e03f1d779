// Writes a few seed inputs for the brim/tutorial.xml fuzz target into the folder given as argument.
#include <string>

#include "../SeedFiles.h"

// Passes a handful of tutorial texts to WriteSeedsMain, going from a complete step to badly formed
// XML.
int main(int argc, char** argv) {
  // The second text leaves out nearly all attributes and the third has a different root element.
  // The fourth never closes its tutorial element, and its shop number, 99999999999, does not fit
  // in 32 bits.
  const std::string seeds[] = {
      "<tutorial><step id=\"0\" activate=\"level_1_1_start\" complete=\"tower_built\">"
      "<condition shop=\"-1\" episode=\"0\" level=\"0\"/>"
      "<show folder=\"step0\"><text place=\"step0/hint\" string=\"tut_0_hint\"/></show>"
      "<cmds><cmd param=\"blockUI\" value=\"2\"/><cmd param=\"spot\" value=\"0\"/></cmds>"
      "<onComplete><cmd param=\"pause\" value=\"0\"/><cmd param=\"completeStep\" value=\"3\"/></onComplete>"
      "</step></tutorial>",
      "<tutorial><step/><step id=\"x\"><show/><cmds><cmd/></cmds></step></tutorial>",
      "<other><step id=\"1\"/></other>",
      "<tutorial><step id=\"2\" activate=\"\xC3\xA9\"><condition shop=\"99999999999\"/>"
      "<show folder=\"a\"><text place=\"a/b\"/><text place=\"a/b\" string=\"k\"/></show></step>",
      "",
  };
  return fuzzseeds::WriteSeedsMain(argc, argv, seeds);
}
