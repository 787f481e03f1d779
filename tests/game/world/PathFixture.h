/*
 * Builds small level texts and loads them into a BrimMap, so that a path test can state its
 * network in one expression. The string helpers make single elements and wrap them into a map;
 * loadNetwork parses that text and hands over the points before the links that name them by id.
 */
#pragma once

#include <tinyxml2.h>

#include <string>

#include "game/world/BrimMap.h"

// A level map holding the points and links of a small level text:
// <map><points>...</points><links>...</links></map>.
inline void loadNetwork(BrimMap& map, const std::string& xml) {
  tinyxml2::XMLDocument doc;
  doc.Parse(xml.c_str());
  const tinyxml2::XMLElement* root = doc.RootElement();
  map.loadPoints(root != nullptr ? root->FirstChildElement("points") : nullptr);
  map.loadLinks(root != nullptr ? root->FirstChildElement("links") : nullptr);
}

inline std::string point(int id, float x, float y, const char* params = "") {
  // std::to_string writes six decimals, so 0.5 becomes "0.500000" and finer coordinates are
  // rounded.
  return "<point id=\"" + std::to_string(id) + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\">" +
         params + "</point>";
}

inline std::string link(int sid, int eid, float ax, float ay) {
  return "<link sid=\"" + std::to_string(sid) + "\" eid=\"" + std::to_string(eid) + "\" anchor_x=\"" +
         std::to_string(ax) + "\" anchor_y=\"" + std::to_string(ay) + "\"/>";
}

inline std::string network(const std::string& points, const std::string& links) {
  return "<map><points>" + points + "</points><links>" + links + "</links></map>";
}

constexpr const char* kSpawn = "<param name=\"spawn\" value=\"1\"/>";
constexpr const char* kGoal = "<param name=\"goal\" value=\"1\"/>";
