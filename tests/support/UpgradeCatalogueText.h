#pragma once
// The upgrade catalogue the model's and the world's upgrade tests share: a cheaper tower 100
// (and 200) in three steps, two map-wide upgrades whose bonuses overlap, one for tower 300,
// and one without targets.

namespace testutil {

inline constexpr char kFiveUpgrades[] = R"(<upgrades>
    <upgrade id="1" section="0" icon="cheap"><targets><target id="200"/><target id="100"/></targets>
      <steps>
        <step cost_g="1" cost_r="10"><attributes><p name="cost" value="-10"/></attributes></step>
        <step cost_r="20"><attributes><p name="cost" value="-20"/></attributes></step>
        <step cost_r="40"><attributes><p name="cost" value="-40"/></attributes></step>
      </steps></upgrade>
    <upgrade id="2" section="1"><unlock episode="1" level="2"/><targets><target id="-1"/></targets>
      <steps><step cost_r="5"><attributes><p name="maxHP" value="5.9"/><p name="enemyCost" value="0"/>
        <p name="startBudget" value="10"/></attributes></step></steps></upgrade>
    <upgrade id="3" section="1"><targets><target id="-1"/></targets>
      <steps><step cost_r="7"><attributes><p name="startBudget" value="30"/></attributes></step></steps></upgrade>
    <upgrade id="4" section="0"><targets><target id="300"/></targets>
      <steps><step cost_r="1"><attributes><p name="cost" value="-50"/></attributes></step></steps></upgrade>
    <upgrade id="5" section="2"><steps><step cost_r="3"/></steps></upgrade>
</upgrades>)";

}  // namespace testutil
