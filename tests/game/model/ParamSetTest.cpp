/*
 * Checks how a ParamSet built from an XML element answers for each name as a number and as text.
 * Both answers come from maps filled at construction, and asking for an unknown name adds it to
 * the map asked.
 */
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "game/model/ParamSet.h"

namespace {

ParamSet ReadParams(const char* xml) {
  // The document dies with this function, so the set returned must not depend on it.
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
  return ParamSet(doc.RootElement());
}

TEST(ParamSet, ValuesAndTheirTextForms) {
  ParamSet p = ReadParams(
      "<point>"
      "<param name=\"radius_mult\" value=\"1.5\"/>"
      "<param name=\"radius_mult\" value=\"2\"/>"
      "<other name=\"speed\" value=\"3.50\"/>"
      "<param name=\"word\" value=\"fast\"/>"
      "<param name=\"lead\" value=\"7x\"/>"
      "<param value=\"4\"/>"
      "<param name=\"novalue\"/>"
      "</point>");
  struct Case {
    const char* name;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {"radius_mult", 2.0f, "2"},  // the later one wins
      {"speed", 3.5f, "3.5"},      // any tag; the float's text, not the attribute's
      {"word", 0.0f, "0"},        {"lead", 7.0f, "7"}, {"", 4.0f, "4"},  // no name: the empty name
      {"novalue", 0.0f, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.getFloat(c.name), c.value) << c.name;
    EXPECT_EQ(p.getString(c.name), c.text) << c.name;
  }
}

TEST(ParamSet, AbsentNameIsInsertedWithZero) {
  ParamSet p = ReadParams("<spot/>");
  EXPECT_EQ(p.values.count("missing"), 0u);
  EXPECT_EQ(p.getFloat("missing"), 0.0f);
  EXPECT_EQ(p.values.count("missing"), 1u);
  EXPECT_EQ(p.getFloat("missing"), 0.0f);
  // An unknown name gives empty text, whereas a known one with an unreadable value gives "0".
  EXPECT_EQ(p.getString("absent"), "");
  EXPECT_EQ(p.texts.count("absent"), 1u);
}

}  // namespace
