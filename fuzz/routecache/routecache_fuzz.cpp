// Route cache bytes against a fixed three-link level: a damaged file must be refused whole,
// and whatever a clean one holds must be walkable.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../LaneWalk.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRoutes.h"
#include "game/world/MapContent.h"
#include "game/world/WorldListener.h"

namespace {

constexpr const char* kLevel =
    "<map><points>"
    "<point id=\"1\" x=\"0\" y=\"0\"><param name=\"spawn\" value=\"1\"/></point>"
    "<point id=\"2\" x=\"100\" y=\"0\"/>"
    "<point id=\"3\" x=\"200\" y=\"50\"><param name=\"goal\" value=\"1\"/></point>"
    "</points><links>"
    "<link sid=\"1\" eid=\"2\" anchor_x=\"50\" anchor_y=\"-20\"/>"
    "<link sid=\"2\" eid=\"3\" anchor_x=\"150\" anchor_y=\"0\"/>"
    "<link sid=\"2\" eid=\"2\" anchor_x=\"100\" anchor_y=\"0\"/>"
    "</links></map>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static WorldListener nobody;  // the world alone: nothing hears it
  BrimMap map{nobody};
  tinyxml2::XMLDocument doc;
  doc.Parse(kLevel);
  map.loadPoints(doc.RootElement()->FirstChildElement("points"));
  map.loadLinks(doc.RootElement()->FirstChildElement("links"));

  BrimRoutes routes;
  if (routes.loadCacheFromBytes(map, data, size) != CX_OK) {
    if (!routes.records().empty()) std::abort();
    return 0;
  }
  for (const BrimLinkTrajectories* record : routes.records()) {
    bool known = false;
    for (const BrimLink* link : map.content().links()) known = known || link == record->link;
    if (!known) std::abort();
    WalkLanes(map, *record);
  }
  // Lanes the file lacks are worked out on demand.
  for (const BrimLink* link : map.content().links()) (void)routes.laneSamples(map, link, 3);
  return 0;
}
