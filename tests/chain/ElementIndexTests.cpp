// The element look-ups: IsElementOfChain, FindRefIndex, and ElementIndex,
// whose structural fast path (a list that is one chain's elements in chain
// order) must answer as the plain scan of the same list does.
//
//   Scene_Root
//   |- A --- a1 --- a2 --- a3     (chain A, effector aE)
//   |  '- aE
//   |- B --- b1 --- b2            (chain B, effector bE)
//   |  '- bE
//   '- N                          (a null)
#include "Fixtures.h"
#include "chain/ElementIndex.h"

namespace orvane_test {
namespace {

class ElementIndexTest : public HostTest {};

// Root, bones, effector: a chain's elements in chain order.
std::vector<CRef> ElementsOf(const CRef& root) {
  std::vector<CRef> elements = {root};
  for (const CRef& bone : host::Bones(root)) elements.push_back(bone);
  elements.push_back(host::Effector(root));
  return elements;
}

// FindRefIndex gives the first matching index, -1 for none.
TEST_F(ElementIndexTest, FindRefIndexGivesTheLowestIndexOrMinusOne) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef c = host::AddNull(host::SceneRoot(), "C");
  struct Case {
    const char* rule;
    CRef object;
    std::vector<CRef> list;
    long index;
  };
  const Case cases[] = {
      // Nothing is found in an empty list.
      {"empty list", a, {}, -1},
      // An object that is not listed is not found.
      {"absent", c, {a, b, a}, -1},
      // With repeats, the lowest index wins.
      {"repeated first", a, {a, b, a, b}, 0},
      // With repeats further on, the lowest index still wins.
      {"repeated later", b, {c, a, b, c, b}, 2},
      // The last entry is found.
      {"last", c, {a, b, c}, 2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.index, orvane::FindRefIndex(k.object, ToArray(k.list))) << k.rule;
  }
}

// Every element of a chain belongs to it; nothing else does, not even the
// elements of another chain, a null or the empty reference.
TEST_F(ElementIndexTest, IsElementOfChainSeesTheChainsElementsAndNothingElse) {
  const CRef a = MakeChain(host::SceneRoot(), 3);
  const CRef b = MakeChain(host::SceneRoot(), 2, Vector3d(0.0, 5.0, 0.0));
  const CRef n = host::AddNull(host::SceneRoot(), "N");
  for (const CRef& element : ElementsOf(a)) {
    EXPECT_TRUE(orvane::IsElementOfChain(element, a)) << host::Name(element);
    EXPECT_FALSE(orvane::IsElementOfChain(element, b)) << host::Name(element);
  }
  EXPECT_FALSE(orvane::IsElementOfChain(n, a));
  EXPECT_FALSE(orvane::IsElementOfChain(CRef(), a));
}

// For every list of the table and every object of the scene (and the empty
// reference), ElementIndex::Of gives what the scan gives: the lowest index
// of the object, or -1.
TEST_F(ElementIndexTest, TheStructuralPathAndTheScanAgreeOnEveryList) {
  const CRef a = MakeChain(host::SceneRoot(), 3);
  const CRef b = MakeChain(host::SceneRoot(), 2, Vector3d(0.0, 5.0, 0.0));
  const CRef n = host::AddNull(host::SceneRoot(), "N");
  const std::vector<CRef> chainA = ElementsOf(a);
  const std::vector<CRef> chainB = ElementsOf(b);

  std::vector<CRef> probes = chainA;
  probes.insert(probes.end(), chainB.begin(), chainB.end());
  probes.push_back(n);
  probes.push_back(CRef());

  auto reversed = chainA;
  std::reverse(reversed.begin(), reversed.end());
  auto noEffector = chainA;
  noEffector.pop_back();
  auto swappedBones = chainA;
  std::swap(swappedBones[1], swappedBones[2]);
  auto foreignBone = chainA;
  foreignBone[2] = chainB[1];
  auto repeated = chainA;
  repeated.push_back(chainA[1]);
  auto withNull = chainA;
  withNull.insert(withNull.begin() + 1, n);
  auto withEmpty = chainA;
  withEmpty.push_back(CRef());

  struct Case {
    const char* rule;
    std::vector<CRef> list;
  };
  const Case cases[] = {
      // One chain's elements in chain order: the structural path.
      {"chain A in chain order", chainA},
      // Another chain in chain order: structural too, on its own chain.
      {"chain B in chain order", chainB},
      // Out of chain order: scanned.
      {"chain A reversed", reversed},
      // Two bones swapped: scanned.
      {"two bones swapped", swappedBones},
      // Without the effector: too short for the structure.
      {"no effector", noEffector},
      // A bone of another chain in a bone's place.
      {"a foreign bone", foreignBone},
      // One element listed twice: too long for the structure.
      {"a repeated bone", repeated},
      // Something that is no chain element at all.
      {"a null inside", withNull},
      // An empty entry at the end.
      {"an empty entry", withEmpty},
      // Two chains one after the other.
      {"chains A then B",
       [&] {
         auto both = chainA;
         both.insert(both.end(), chainB.begin(), chainB.end());
         return both;
       }()},
      // A list that starts with no chain root.
      {"starts with a bone", {chainA[1], chainA[0], chainA[2]}},
      // Nothing at all.
      {"empty list", {}},
  };
  for (const Case& k : cases) {
    const XSI::CRefArray list = ToArray(k.list);
    const orvane::ElementIndex index(list);
    for (const CRef& probe : probes) {
      EXPECT_EQ(orvane::FindRefIndex(probe, list), index.Of(probe))
          << k.rule << ", object " << (probe.IsValid() ? host::Name(probe) : "(empty)");
    }
  }
}

}  // namespace
}  // namespace orvane_test
