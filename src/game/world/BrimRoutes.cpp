// Routes: the graph search over the path network, the store of lane trajectories and its
// cache file.
#include "game/world/BrimRoutes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "corvex/files/FileHandleWin32.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/GameMode.h"
#include "game/world/BrimMap.h"
#include "game/world/MapContent.h"
#include "game/world/MapSelection.h"

namespace {

// The cache's numbers are little-endian: the shifts of a 32-bit value's second to fourth byte.
constexpr uint32_t kByte1 = 8;
constexpr uint32_t kByte2 = 16;
constexpr uint32_t kByte3 = 24;
// The largest float below 2^31: from it on a cast to int32_t would overflow.
constexpr float kIntLimit = 2147483520.0f;
// Room for "brim/levels_hardcore/level_EE_LL.cache" with any two numbers.
constexpr size_t kCacheNameChars = 96;
// A cache of ours is never larger than 32-bit sizes can count.
constexpr unsigned long long kLargestCache = 0xFFFFFFFFull;

// Above the distance of an unreached node (10,000,000): those come after every reached one.
constexpr float kOpenBound = 10000001.0f;
constexpr int32_t kTrajectorySamples = 20;

// Reads the cache's little-endian fields without ever passing the end of the bytes.
class CacheCursor {
 public:
  // The cursor keeps only the pointer, so the bytes must outlive it.
  CacheCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The readers advance pos_ only after checking this, so pos_ never passes size_ and the unsigned
  // subtraction cannot wrap.
  size_t left() const { return size_ - pos_; }

  bool readU32(uint32_t& value) {
    if (left() < 4) return false;
    // Each byte is widened to 32 unsigned bits before its shift, since a plain byte would be
    // promoted to a signed int, which a top byte of 0x80 or more would overflow. The bytes 2C 01
    // 00 00 give 300.
    value = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << kByte1 |
            static_cast<uint32_t>(data_[pos_ + 2]) << kByte2 | static_cast<uint32_t>(data_[pos_ + 3]) << kByte3;
    pos_ += 4;
    return true;
  }
  bool readInt(int32_t& value) {
    uint32_t u = 0;
    if (!readU32(u)) return false;
    value = static_cast<int32_t>(u);
    return true;
  }
  bool readFloat(float& value) {
    uint32_t u = 0;
    if (!readU32(u)) return false;
    static_assert(sizeof(float) == sizeof(uint32_t));
    // The bits are copied, not converted: the file holds the float's own bit pattern.
    std::memcpy(&value, &u, sizeof value);
    return true;
  }
  // A count of items of itemSize bytes each that the bytes left can really hold.
  bool readCount(size_t itemSize, uint32_t& count) {
    if (!readU32(count)) return false;
    // The product is taken in 64 bits so that a huge count cannot wrap to a small one. With
    // 20-byte items, a count of 3 needs 60 bytes left. Callers may then size a vector by the
    // count.
    return static_cast<uint64_t>(count) * itemSize <= left();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Smallest size of a link record and of a lane block: their fixed fields.
constexpr size_t kRecordMinBytes = 12;
constexpr size_t kLaneMinBytes = 8;
constexpr size_t kPairBytes = 8;
constexpr size_t kSampleBytes = 20;

// The route's links: for each consecutive pair of ids, the first link joining them.
std::vector<const BrimLink*> routeLinks(const BrimMap& map, const std::vector<int32_t>& route) {
  std::vector<const BrimLink*> result;
  // Starting at the second id means that an empty or one-point route gives no links.
  for (size_t i = 1; i < route.size(); ++i) {
    const BrimLink* link = map.findLink(map.findPoint(route[i - 1]), map.findPoint(route[i]));
    if (link != nullptr) result.push_back(link);
  }
  return result;
}

}  // namespace

int32_t laneKey(float y) {
  // The cast below drops the fraction towards zero, so nearby values share a lane: y = -100 gives
  // 35 / 65 * 20 = 10.77 and key 10, while y = -64 gives -0.31 and key 0.
  const float v = ((-y) - 65.0f) / 65.0f * 20.0f;
  // Far-off lanes stay representable; a y that is not a number walks the centre line.
  if (std::isnan(v)) return 0;
  if (v >= kIntLimit) return INT32_MAX;
  if (v <= -kIntLimit) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float trajectoryStep(const std::vector<BrimTrajectorySample>& samples, float progress, float distance) {
  const size_t n = samples.size();
  if (n < 2) return 1.0f;
  const float spacing = pointDistance(samples[0].x, samples[0].y, samples[1].x, samples[1].y);
  // Written as a negation so that a spacing that is not a number also ends the walk, as a zero one
  // does.
  if (!(spacing > 0.0f)) return 1.0f;
  // The first spacing stands for all of them, so samples are taken to be evenly spread. With 5
  // samples 10 apart, walking 5 adds 0.5 * 1/4 = 0.125. The result is not capped at 1, so callers
  // must expect values past the end.
  float next = progress + (distance / spacing) * (1.0f / static_cast<float>(n - 1));
  if (next < 0.0f) next = 0.0f;
  return next;
}

// The base class only holds the list, so the nodes are freed here; the points they refer to are
// left alone.
MapExtractor::~MapExtractor() {
  for (BrimRouteNode* node : nodes_) delete node;
  nodes_.clear();
}

// Appends to the list without clearing it, so a second call would add every point again. The nodes
// refer to the map's own points and are usable only while those exist.
void MapExtractor::extract(const BrimMap& map) {
  for (BrimPoint* point : map.content().points()) {
    auto* node = new BrimRouteNode();
    node->point = point;
    for (const BrimPoint* n : map.neighbours(point)) node->neighbours.push_back(n->id);
    nodes_.push_back(node);
  }
}

BrimRouteNode* DijkstraPathFinder::findNode(int32_t id) {
  for (BrimRouteNode* node : extractor_->nodes()) {
    if (node->point->id == id) return node;
  }
  return nullptr;
}

// Unreached nodes are returned too, once no reached one is open; null therefore means that every
// node has been visited.
BrimRouteNode* DijkstraPathFinder::nearestOpen() {
  BrimRouteNode* best = nullptr;
  float bound = kOpenBound;
  for (BrimRouteNode* node : extractor_->nodes()) {
    if (node->visited == 0 && node->distance < bound) {
      best = node;
      bound = node->distance;
    }
  }
  return best;
}

std::vector<int32_t> DijkstraPathFinder::findRoute(const BrimPoint* from, const BrimPoint* to) {
  std::vector<int32_t> route;
  if (from == nullptr || to == nullptr) return route;
  BrimRouteNode* current = findNode(from->id);
  BrimRouteNode* target = findNode(to->id);
  if (current == nullptr || target == nullptr) return route;
  // The search relies on the default distance, visited mark and previous link of fresh nodes and
  // resets none of them, so another search needs newly extracted nodes.
  current->distance = 0.0f;
  while (current != nullptr) {
    current->visited = 1;
    for (int32_t id : current->neighbours) {
      BrimRouteNode* next = findNode(id);
      if (next == nullptr || next->visited != 0) continue;
      const float w = map_->edgeWeight(current->point, next->point);
      // A node that was never reached still has the distance 10,000,000, and adding a weight of
      // zero or more cannot improve on the same default in its neighbours. They get no previous
      // link from it, which is how an unreachable target is recognised below.
      if (next->distance > current->distance + w) {
        next->previous = current;
        next->distance = current->distance + w;
      }
    }
    current = nearestOpen();
  }
  // This must come before the test of the previous link, because the start never gets one.
  if (target->point->id == from->id) return {from->id};
  if (target->previous == nullptr) return route;  // never reached
  // Previous links always lead to nodes settled earlier, so the walk ends at the start.
  const size_t limit = extractor_->nodes().size();
  // The walk collects ids from the target back to the start, hence the reversal at the end; the
  // limit bounds it by the number of nodes.
  for (const BrimRouteNode* node = target; node != nullptr && route.size() < limit; node = node->previous) {
    route.push_back(node->point->id);
    if (node->point->id == from->id) break;
  }
  if (route.back() != from->id) return {};
  std::reverse(route.begin(), route.end());
  return route;
}

// ---- the store ----

BrimRoutes::~BrimRoutes() { clear(); }

void BrimRoutes::clear() { records_.clear(); }

// Only the first record of a link is searched, so all lanes of a link belong in one record;
// addTrajectory keeps to this by extending an existing record.
const std::vector<BrimTrajectorySample>* BrimRoutes::find(const BrimLink* link, int32_t key) const {
  for (const BrimLinkTrajectories* record : records_) {
    if (record->link != link) continue;
    auto it = record->lanes.find(key);
    return it == record->lanes.end() ? nullptr : &it->second;
  }
  return nullptr;
}

void BrimRoutes::findTrajectory(const BrimLink* link, int32_t key, std::vector<BrimTrajectorySample>& out) const {
  if (const auto* samples = find(link, key)) out = *samples;
}

void BrimRoutes::addTrajectory(const BrimLink* link, int32_t key, const std::vector<BrimTrajectorySample>& samples) {
  for (BrimLinkTrajectories* record : records_) {
    if (record->link == link) {
      // An existing lane with this key is overwritten. The map's other lanes stay where they are,
      // so references to their samples remain good.
      record->lanes[key] = samples;
      return;
    }
  }
  auto* record = new BrimLinkTrajectories();
  record->link = link;
  record->lanes[key] = samples;
  records_.push_back(record);
}

void computeLaneTrajectory(const BrimMap& map, const BrimLink* link, int32_t key,
                           std::vector<BrimTrajectorySample>& out) {
  BrimCurve curve;
  // A link without a curve leaves out untouched. From laneSamples or build, that stores an empty
  // lane, which counts as present afterwards and makes trajectoryStep return 1.
  if (!map.linkCurve(link, curve)) return;
  buildTrajectory(curve, static_cast<float>(key), kTrajectorySamples, out);
}

const std::vector<BrimTrajectorySample>& BrimRoutes::laneSamples(const BrimMap& map, const BrimLink* link,
                                                                 int32_t key) {
  if (const auto* samples = find(link, key)) return *samples;
  CX_LOG(u"route lane %d of a link was not in the store; computed now\n") << key;
  std::vector<BrimTrajectorySample> samples;
  computeLaneTrajectory(map, link, key, samples);
  addTrajectory(link, key, samples);
  // Looked up again because the store holds its own copy and the local vector ends here. The
  // result cannot be null, as the lane was just added to the very record that find searches. The
  // reference lasts until the store is cleared.
  return *find(link, key);
}

std::u16string BrimRoutes::cachePath(const BrimMap& map) const {
  char name[kCacheNameChars];
  // Episode and level count from zero in the selection and from one in the name: episode 0, level
  // 4 in a mode other than hardcore gives "brim/levels_normal/level_01_05.cache".
  std::snprintf(name, sizeof name, "brim/levels_%s/level_%02d_%02d.cache",
                map.selection().mode() == kModeHardcore ? "hardcore" : "normal", map.selection().episode() + 1,
                map.selection().level() + 1);
  return base::ToWideString(std::string(name));
}

CXResultEnum BrimRoutes::loadCache(const BrimMap& map) {
  const std::u16string path = cachePath(map);
  file::FileHandleWin32 file;
  const CXResultEnum opened = file.Open(path, 0, 2);
  if (opened != CX_OK) return opened;
  // Checked before the buffer is allocated and before the size is narrowed to 32 bits for the
  // read.
  if (file.GetSize() > kLargestCache) return CX_FAIL;  // no cache of ours
  std::vector<uint8_t> bytes(file.GetSize());
  uint32_t done = 0;
  // An empty file skips the read and is turned down later, when its record count cannot be read.
  if (!bytes.empty() &&
      (file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &done) != CX_OK || done != bytes.size())) {
    CX_LOG(u"route cache %s could not be read; routes are computed\n") << path;
    return CX_FAIL;
  }
  return loadCacheFromBytes(map, bytes.data(), bytes.size());
}

CXResultEnum BrimRoutes::loadCacheFromBytes(const BrimMap& map, const uint8_t* data, size_t size) {
  CacheCursor in(data, size);
  // Records gather in a local list and join the store only after the last one has parsed, so a
  // damaged cache leaves the store as it was.
  base::OwnedList<BrimLinkTrajectories> loaded;
  auto fail = [&](const char16_t* why) {
    loaded.clear();
    CX_LOG(u"route cache is damaged (%s); routes are computed\n") << why;
    return CX_FAIL;
  };
  uint32_t recordCount = 0;
  if (!in.readCount(kRecordMinBytes, recordCount)) return fail(u"record count");
  for (uint32_t r = 0; r < recordCount; ++r) {
    uint32_t linkIndex = 0;
    if (!in.readU32(linkIndex)) return fail(u"short record");
    // The cache names a link by its position in the map's link list, so a cache fits only a map
    // whose links stand in the same order.
    if (linkIndex >= map.content().links().size()) return fail(u"link index past the links");
    auto* record = new BrimLinkTrajectories();
    // The list takes the record before it is filled, so the early returns below do not leak it.
    loaded.push_back(record);
    record->link = map.content().links()[linkIndex];
    uint32_t extraCount = 0;
    if (!in.readCount(kPairBytes, extraCount)) return fail(u"extra count");
    for (uint32_t i = 0; i < extraCount; ++i) {
      int32_t key = 0;
      float value = 0.0f;
      // The results of these reads need no check: readCount has already made sure that all the
      // pairs are there. The same goes for the sample fields below.
      in.readInt(key);
      in.readFloat(value);
      record->extra[key] = value;
    }
    uint32_t laneCount = 0;
    if (!in.readCount(kLaneMinBytes, laneCount)) return fail(u"lane count");
    for (uint32_t l = 0; l < laneCount; ++l) {
      int32_t key = 0;
      uint32_t sampleCount = 0;
      if (!in.readInt(key) || !in.readCount(kSampleBytes, sampleCount)) {
        return fail(u"sample count");
      }
      std::vector<BrimTrajectorySample> samples(sampleCount);
      for (BrimTrajectorySample& s : samples) {
        in.readInt(s.tag);
        in.readFloat(s.nx);
        in.readFloat(s.ny);
        in.readFloat(s.x);
        in.readFloat(s.y);
      }
      record->lanes[key] = std::move(samples);
    }
  }
  records_.append(std::move(loaded));
  return CX_OK;
}

void BrimRoutes::build(const BrimMap& map) { build(map, map.laneDemands()); }

void BrimRoutes::build(const BrimMap& map, const std::vector<BrimLaneDemand>& demands) {
  clear();
  // A cache that loads is taken as it is, without comparing it with the demands; laneSamples
  // computes a lane it lacks on first use.
  if (loadCache(map) == CX_OK) return;
  const BrimPoint* goal = map.findGoal();
  if (goal == nullptr) return;
  // One search per spawn point; a spawn that cannot reach the goal is reported once.
  std::map<const BrimPoint*, std::vector<const BrimLink*>> routeOf;
  for (const BrimLaneDemand& demand : demands) {
    const BrimPoint* spawn = map.waveSpawn(demand.spawn);
    if (spawn == nullptr) continue;
    auto it = routeOf.find(spawn);
    if (it == routeOf.end()) {
      const std::vector<int32_t> route = map.findPath(spawn, goal);
      if (route.empty()) CX_LOG(u"spawn point %d cannot reach the goal\n") << spawn->id;
      // An empty route is stored as well, so later demands from the same spawn repeat neither the
      // search nor the message.
      it = routeOf.emplace(spawn, routeLinks(map, route)).first;
    }
    const int32_t key = laneKey(demand.y);
    for (const BrimLink* link : it->second) {
      // Routes may share links and different y values may give one key, so a pair already stored
      // is not computed again.
      if (find(link, key) != nullptr) continue;
      std::vector<BrimTrajectorySample> samples;
      computeLaneTrajectory(map, link, key, samples);
      addTrajectory(link, key, samples);
    }
  }
}
