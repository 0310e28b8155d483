// The chain builders of chain/UpperChain.cpp and chain/LowerChain.cpp, with
// the steps they share (chain/ChainBuilding.cpp), through SplitJob's
// BuildUpperChain and BuildLowerChain, called on an old chain split after
// one of its bones: each case builds both chains of one split.
//
//   parent                         parent
//   '- R --- B1 --- B2 --- B3      |- R --- B1 --- B2 --- B3      (old, untouched)
//      '- E             build =>   |  '- E
//                                  '- R' --- B1' --- U'
//                                                    '- L' --- B2' --- B3' --- E'
//
// upperOld = R, B1 and upperNew = R', B1'; lowerOld = B2, B3, E and
// lowerNew = B2', B3', E'; the new upper effector U' and the new lower
// root L' take over nothing.
#include <algorithm>
#include <cctype>
#include <string>

#include "Fixtures.h"
#include "job/SplitJob.h"

namespace orvane_test {
namespace {

using host::MakePose;
using XSI::CRefArray;

class BuilderTest : public HostTest {};

// The old chain split after bone `split` (counted from 1).
struct OldParts {
  CRefArray upper;  // root, bones 1..split
  CRefArray lower;  // bones split+1.., effector
};

OldParts SplitAfter(const CRef& root, int split) {
  OldParts old;
  old.upper.Add(root);
  std::vector<CRef> bones = host::Bones(root);
  for (size_t i = 0; i < bones.size(); ++i) {
    (static_cast<int>(i) < split ? old.upper : old.lower).Add(bones[i]);
  }
  old.lower.Add(host::Effector(root));
  return old;
}

struct NewChains {
  XSI::X3DObject upperRoot;
  CRefArray upper;
  CRef upperEffector;
  CRefArray lower;
  CRef lowerRoot;
};

NewChains BuildBoth(const OldParts& old) {
  orvane::SplitJob job;
  NewChains built;
  job.BuildUpperChain(built.upperRoot, built.upper, old.upper, built.upperEffector);
  job.BuildLowerChain(built.lower, old.lower, built.upperRoot, built.lowerRoot);
  return built;
}

// Journal indices of the lines equal to line.
std::vector<long> LineIndices(const std::string& line) {
  std::vector<long> out;
  const auto& journal = host::Journal();
  for (size_t i = 0; i < journal.size(); ++i) {
    if (journal[i] == line) out.push_back(static_cast<long>(i));
  }
  return out;
}

// ---------------------------------------------------------------- kinds

// Old bones' "chntype" values decide the new chains' kinds (from each new
// chain's first old bone alone) and the later bones' types.
struct KindCase {
  const char* rule;
  bool old3D;                  // the kind the old chain was made with
  std::vector<long> chntypes;  // written on the old bones, in chain order
  int split;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.rule; }

class ChainKindTest : public BuilderTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ChainKindTest, TheFirstOldBoneDecidesTheChainAndEachLaterBoneItsType) {
  const KindCase& c = GetParam();
  host::ChainOptions options;
  options.is3D = c.old3D;
  CRef root =
      MakeChain(host::SceneRoot(), static_cast<int>(c.chntypes.size()), Vector3d::Zero(), options);
  std::vector<CRef> bones = host::Bones(root);
  for (size_t i = 0; i < bones.size(); ++i) {
    if (i % 2 == 0) {
      host::PutParameter(bones[i], "chntype", XSI::CValue(c.chntypes[i]));
    } else {
      XSI::Joint(bones[i]).PutParameterValue(L"chntype", XSI::CValue(c.chntypes[i]), 0.0);
    }
  }
  host::ClearJournal();
  NewChains built = BuildBoth(SplitAfter(root, c.split));
  ASSERT_TRUE(built.upperRoot.IsValid());
  ASSERT_TRUE(host::Exists(built.lowerRoot));

  auto expectChain = [](const CRef& newRoot, const CRef& parent, long firstChntype) {
    const bool is3D = firstChntype == 2;
    EXPECT_EQ(is3D, host::Is3DChain(newRoot));
    EXPECT_EQ(1u, JournalLines(std::string(is3D ? "Add3DChain " : "Add2DChain ") +
                               host::FullName(newRoot) + " under " + host::FullName(parent) + " (")
                      .size());
  };
  auto expectBoneType = [](const CRef& newBone, long oldChntype) {
    const int type = oldChntype == 2 ? 2 : 1;
    EXPECT_EQ(type, host::BoneType(newBone)) << host::FullName(newBone);
    EXPECT_EQ(
        1u,
        LineIndices("AddBone " + host::FullName(newBone) + " type=" + std::to_string(type)).size());
  };

  const size_t split = static_cast<size_t>(c.split);
  expectChain(built.upperRoot.GetRef(), host::SceneRoot(), c.chntypes[0]);
  expectChain(built.lowerRoot, built.upperEffector, c.chntypes[split]);
  for (size_t i = 2; i <= split; ++i) {
    expectBoneType(built.upper[static_cast<long>(i)], c.chntypes[i - 1]);
  }
  for (size_t k = 1; split + k < c.chntypes.size(); ++k) {
    expectBoneType(built.lower[static_cast<long>(k)], c.chntypes[split + k]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChainKindTest,
    ::testing::Values(
        // chntype 1 everywhere gives 2D chains and 2D bones.
        KindCase{"all 2D", false, {1, 1, 1, 1, 1}, 2},
        // chntype 2 everywhere gives 3D chains and 3D bones.
        KindCase{"all 3D", true, {2, 2, 2, 2, 2}, 3},
        // A 2D chain whose first bone says 2 gives a 3D upper chain; the
        // lower chain follows its own first bone.
        KindCase{"first bone 3D in a 2D chain", false, {2, 1, 1, 1, 1, 1}, 3},
        // Later bones saying 2 neither make a chain 3D nor are they ignored
        // as bones.
        KindCase{"later bones 3D behind a 2D first", true, {1, 2, 2, 1, 2, 2}, 3},
        // Any value but 2 is a 2D chain and a 2D bone.
        KindCase{"other values are 2D", false, {0, 3, -1, 7, 2, 5}, 3},
        // One bone on each side: 3D upper, 2D lower.
        KindCase{"one bone each 3D over 2D", false, {2, 1}, 1},
        // One bone on each side: 2D upper, 3D lower.
        KindCase{"one bone each 2D over 3D", true, {1, 2}, 1}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return CaseName(info.param.rule); });

// ---------------------------------------------------------------- poses and places

// A chain under nested nulls, the root turned and the second bone turned at
// its own origin (about X it rolls, about Z it bends):
//
//   Scene_Root
//   '- P0 (parents[0])
//      '- P1 (parents[1]) ...
//         '- R --- B1 --- B2 ...
struct PoseCase {
  const char* rule;
  std::vector<Pose> parents;  // local poses, outermost first
  std::vector<Vector3d> joints;
  bool is3D;
  Vector3d normal;
  Vector3d rootTurn;  // degrees
  Vector3d boneTurn;  // degrees, on the second bone
  int split;
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.rule; }

const std::vector<Vector3d> kOffAxis{
    {0.0, 0.0, 0.0}, {1.5, 1.0, 0.7}, {2.0, 2.5, -0.4}, {3.5, 2.0, 1.5}, {4.0, 3.5, 2.5}};
const Vector3d kZ = Vector3d::UnitZ();
const Vector3d kNone = Vector3d::Zero();

void Turn(const CRef& element, const Vector3d& degrees) {
  CRef root = host::ChainRootOf(element);
  host::SetMuted(root, true);  // the effector follows the tip
  host::PutGlobal(element, host::Global(element) * MakePose(Vector3d::Zero(), degrees));
  host::SetMuted(root, false);
}

CRef MakeOldChain(const PoseCase& c) {
  CRef parent = host::SceneRoot();
  Pose global = Pose::Identity();
  for (size_t i = 0; i < c.parents.size(); ++i) {
    global = global * c.parents[i];
    parent = host::AddNull(parent, "P" + std::to_string(i), global);
  }
  host::ChainOptions options;
  options.is3D = c.is3D;
  options.normal = c.normal;
  CRef root = host::AddChain(parent, c.joints, options);
  if (c.rootTurn != kNone) Turn(root, c.rootTurn);
  if (c.boneTurn != kNone) Turn(host::Bones(root)[1], c.boneTurn);
  return root;
}

class ChainPoseTest : public BuilderTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(ChainPoseTest, EveryNewElementStandsWhereItsOldOneStood) {
  const PoseCase& c = GetParam();
  CRef oldRoot = MakeOldChain(c);
  OldParts old = SplitAfter(oldRoot, c.split);
  NewChains built = BuildBoth(old);
  ASSERT_EQ(old.upper.GetCount(), built.upper.GetCount());
  ASSERT_EQ(old.lower.GetCount(), built.lower.GetCount());

  auto expectLike = [](const CRefArray& olds, const CRefArray& news) {
    for (long i = 0; i < olds.GetCount(); ++i) {
      SCOPED_TRACE(host::FullName(olds[i]) + " -> " + host::FullName(news[i]));
      EXPECT_TRUE(PosesNear(host::Global(olds[i]), host::Global(news[i])));
      if (host::TypeOf(olds[i]) == "bone") {
        EXPECT_TRUE(host::BoneTip(olds[i]).isApprox(host::BoneTip(news[i]), 1e-9));
      }
    }
  };
  expectLike(old.upper, built.upper);
  expectLike(old.lower, built.lower);

  // The new upper effector stands at the split bone's end; the new lower
  // root takes that effector's whole transform.
  const CRef splitBone = old.upper[old.upper.GetCount() - 1];
  EXPECT_TRUE(
      host::Global(built.upperEffector).translation().isApprox(host::BoneTip(splitBone), 1e-9));
  EXPECT_TRUE(PosesNear(host::Global(built.upperEffector), host::Global(built.lowerRoot)));
}

TEST_P(ChainPoseTest, TheNewChainsHangWhereTheSplitPutsThemInOldOrderAndUnmuted) {
  const PoseCase& c = GetParam();
  CRef oldRoot = MakeOldChain(c);
  OldParts old = SplitAfter(oldRoot, c.split);
  NewChains built = BuildBoth(old);
  const CRef upperRoot = built.upperRoot.GetRef();

  // upperNew: the new root, then its bones in order; lowerNew: the lower
  // chain's bones in order, then its effector.
  std::vector<CRef> upper{upperRoot};
  for (const CRef& b : host::Bones(upperRoot)) upper.push_back(b);
  std::vector<CRef> lower = host::Bones(built.lowerRoot);
  lower.push_back(host::Effector(built.lowerRoot));
  EXPECT_EQ(upper, ToVector(built.upper));
  EXPECT_EQ(lower, ToVector(built.lower));
  EXPECT_EQ(static_cast<size_t>(old.upper.GetCount()), upper.size());
  EXPECT_EQ(static_cast<size_t>(old.lower.GetCount()), lower.size());
  EXPECT_TRUE(host::Effector(upperRoot) == built.upperEffector);

  // The upper root beside the old root; the lower root under the new upper
  // effector; each effector under its chain's last bone.
  EXPECT_TRUE(host::Parent(oldRoot) == host::Parent(upperRoot));
  EXPECT_TRUE(host::Parent(built.lowerRoot) == built.upperEffector);
  EXPECT_TRUE(host::Parent(built.upperEffector) == upper.back());
  EXPECT_TRUE(host::Parent(lower.back()) == lower[lower.size() - 2]);

  EXPECT_FALSE(host::IsMuted(upperRoot));
  EXPECT_FALSE(host::IsMuted(built.lowerRoot));
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ChainPoseTest,
    ::testing::Values(
        // Two bones split after the first: each new chain has one bone.
        PoseCase{"one bone each", {}, ChainJoints(2), false, kZ, kNone, kNone, 1},
        // One upper bone over three lower ones.
        PoseCase{"split after the first bone", {}, ChainJoints(4), false, kZ, kNone, kNone, 1},
        // Three upper bones over one lower one.
        PoseCase{"split before the last bone", {}, ChainJoints(4), false, kZ, kNone, kNone, 3},
        // Bones pointing off the axes, out of any plane.
        PoseCase{"bones off the axes", {}, kOffAxis, false, kZ, kNone, kNone, 2},
        // A roll given by the chain's normal is taken over.
        PoseCase{
            "rolled by the normal", {}, kOffAxis, false, Vector3d(0.3, -0.5, 0.8), kNone, kNone, 2},
        // A 3D chain with its own normal.
        PoseCase{"3D chain", {}, kOffAxis, true, Vector3d(1.0, 1.0, 0.0), kNone, kNone, 3},
        // A root turned off the axes turns the whole chain.
        PoseCase{"root turned", {}, kOffAxis, false, kZ, Vector3d(20.0, -35.0, 50.0), kNone, 2},
        // A bone rolled about its own axis and bent.
        PoseCase{
            "bone rolled and bent", {}, kOffAxis, false, kZ, kNone, Vector3d(40.0, 0.0, 25.0), 1},
        // A moved and rotated parent.
        PoseCase{"moved parent",
                 {MakePose(Vector3d(3.0, -1.0, 2.0), Vector3d(15.0, 30.0, -20.0))},
                 kOffAxis,
                 false,
                 kZ,
                 kNone,
                 kNone,
                 2},
        // A non-uniformly scaled parent shears rotated elements.
        PoseCase{"scaled parent",
                 {MakePose(Vector3d(1.0, 2.0, 3.0), Vector3d(25.0, -10.0, 40.0),
                           Vector3d(1.0, 2.5, 0.4))},
                 kOffAxis,
                 true,
                 Vector3d(0.0, 1.0, 1.0),
                 Vector3d(10.0, 20.0, 30.0),
                 Vector3d(-30.0, 0.0, 15.0),
                 2},
        // Nested parents, both scaled non-uniformly.
        PoseCase{
            "nested scaled parents",
            {MakePose(Vector3d(2.0, 0.0, 0.0), Vector3d(0.0, 0.0, 30.0), Vector3d(2.0, 1.0, 1.0)),
             MakePose(Vector3d(0.0, 1.0, 0.0), Vector3d(45.0, 0.0, 0.0), Vector3d(1.0, 0.5, 3.0))},
            kOffAxis,
            false,
            Vector3d(0.2, 0.9, 0.1),
            Vector3d(0.0, 60.0, 0.0),
            Vector3d(25.0, 0.0, -10.0),
            3}),
    [](const ::testing::TestParamInfo<PoseCase>& info) { return CaseName(info.param.rule); });

// ---------------------------------------------------------------- mute order

// Each new chain is muted once its last bone exists and stays muted through
// every pose written on it, so that its effector follows the last bone; it is
// unmuted after its last pose.
void ExpectMutedWhilePosed(const CRef& root) {
  SCOPED_TRACE("chain " + host::FullName(root));
  std::vector<CRef> bones = host::Bones(root);
  std::vector<CRef> elements{root};
  elements.insert(elements.end(), bones.begin(), bones.end());
  elements.push_back(host::Effector(root));

  long created = JournalIndex((host::Is3DChain(root) ? "Add3DChain " : "Add2DChain ") +
                              host::FullName(root) + " under ");
  ASSERT_GE(created, 0);
  for (size_t b = 1; b < bones.size(); ++b) {
    std::vector<long> added = LineIndices("AddBone " + host::FullName(bones[b]) +
                                          " type=" + std::to_string(host::BoneType(bones[b])));
    ASSERT_EQ(1u, added.size());
    created = std::max(created, added[0]);
  }

  const std::string switchLine =
      "PutParameterValue " + host::FullName(bones[0]) + ".Kinematic Chain.muteikop = ";
  std::vector<long> poses;
  for (const CRef& e : elements) {
    for (long i : LineIndices("PutTransform " + host::FullName(e) + " global" + kAtCurrentTime))
      poses.push_back(i);
  }
  ASSERT_FALSE(poses.empty());
  std::sort(poses.begin(), poses.end());

  const auto& journal = host::Journal();
  auto switchBefore = [&](long at) {
    for (long i = at - 1; i >= 0; --i) {
      if (journal[static_cast<size_t>(i)].rfind(switchLine, 0) == 0) return i;
    }
    return -1L;
  };
  for (long p : poses) {
    long s = switchBefore(p);
    ASSERT_GT(s, created) << "pose at journal line " << p << " without a mute after creation";
    EXPECT_EQ(switchLine + "true" + kAtCurrentTime, journal[static_cast<size_t>(s)])
        << "pose at line " << p;
  }
  long last = switchBefore(static_cast<long>(journal.size()));
  EXPECT_GT(last, poses.back());
  EXPECT_EQ(switchLine + "false" + kAtCurrentTime, journal[static_cast<size_t>(last)]);
}

struct MuteCase {
  const char* rule;
  int bones;
  int split;
};
void PrintTo(const MuteCase& c, std::ostream* os) { *os << c.rule; }

class MuteOrderTest : public BuilderTest, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(MuteOrderTest, EachNewChainIsPosedMutedAndUnmutedAfterwards) {
  const MuteCase& c = GetParam();
  CRef oldRoot = MakeChain(host::SceneRoot(), c.bones);
  OldParts old = SplitAfter(oldRoot, c.split);
  host::ClearJournal();
  NewChains built = BuildBoth(old);
  ExpectMutedWhilePosed(built.upperRoot.GetRef());
  ExpectMutedWhilePosed(built.lowerRoot);
}

INSTANTIATE_TEST_SUITE_P(Chains, MuteOrderTest,
                         ::testing::Values(
                             // One bone per new chain: muted right after the chain is created.
                             MuteCase{"one bone each", 2, 1},
                             // Several bones per new chain: muted after the last AddBone.
                             MuteCase{"several bones each", 6, 3}),
                         [](const ::testing::TestParamInfo<MuteCase>& info) {
                           return CaseName(info.param.rule);
                         });

// ---------------------------------------------------------------- failing host

// A six-bone chain split after B3; the AddBone calls are, in order, for B2
// and B3 (upper chain), then B5 and B6 (lower chain). B3 and B6 say 2, so
// each new bone's type shows which old bone it was built for.
//
//   upperOld = R, B1, B2, B3        lowerOld = B4, B5, B6, E
struct BoneFault {
  const char* rule;
  long failingCall;  // of AddBone, counted over both builders
  bool inUpper;      // which output has the gap
  long gap;          // the entry left empty
};
void PrintTo(const BoneFault& c, std::ostream* os) { *os << c.rule; }

class BoneFaultTest : public BuilderTest, public ::testing::WithParamInterface<BoneFault> {};

TEST_P(BoneFaultTest, ARefusedBoneLeavesItsOwnEntryEmpty) {
  const BoneFault& c = GetParam();
  CRef oldRoot = MakeChain(host::SceneRoot(), 6);
  std::vector<CRef> oldBones = host::Bones(oldRoot);
  host::PutParameter(oldBones[2], "chntype", XSI::CValue(2));
  host::PutParameter(oldBones[5], "chntype", XSI::CValue(2));
  OldParts old = SplitAfter(oldRoot, 3);
  host::FailCall(host::Operation::AddBone, c.failingCall);
  NewChains built = BuildBoth(old);

  ASSERT_EQ(old.upper.GetCount(), built.upper.GetCount());
  ASSERT_EQ(old.lower.GetCount(), built.lower.GetCount());
  EXPECT_TRUE(host::Exists(built.upperEffector));
  EXPECT_TRUE(host::Exists(built.lowerRoot));
  auto expectEntries = [&](const CRefArray& olds, const CRefArray& news, const CRef& newRoot,
                           bool hasGap) {
    for (long i = 0; i < news.GetCount(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i) + " for " + host::FullName(olds[i]));
      if (hasGap && i == c.gap) {
        EXPECT_TRUE(news[i] == CRef()) << "the host built no bone for this entry";
        continue;
      }
      ASSERT_TRUE(host::Exists(news[i])) << "the host built an element for this entry";
      EXPECT_TRUE(host::ChainRootOf(news[i]) == newRoot);
      if (host::TypeOf(olds[i]) == "bone" &&
          host::Bones(host::ChainRootOf(news[i]))[0] != news[i]) {
        EXPECT_EQ(static_cast<long>(host::Parameter(olds[i], "chntype")) == 2 ? 2 : 1,
                  host::BoneType(news[i]));
      }
    }
  };
  expectEntries(old.upper, built.upper, built.upperRoot.GetRef(), c.inUpper);
  expectEntries(old.lower, built.lower, built.lowerRoot, !c.inUpper);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BoneFaultTest,
    ::testing::Values(
        // The upper chain's first later bone (for B2) refused.
        BoneFault{"upper first later bone", 1, true, 2},
        // The upper chain's last bone (for B3) refused.
        BoneFault{"upper last bone", 2, true, 3},
        // The lower chain's first later bone (for B5) refused.
        BoneFault{"lower first later bone", 3, false, 1},
        // The lower chain's last bone (for B6) refused; the effector is still there.
        BoneFault{"lower last bone", 4, false, 2}),
    [](const ::testing::TestParamInfo<BoneFault>& info) { return CaseName(info.param.rule); });

// A refused chain creation leaves every entry of that chain empty, at full
// length; a refused upper chain leaves the lower one nowhere to go.
struct ChainFault {
  const char* rule;
  bool is3D;
  host::Operation operation;
  long failingCall;
  bool upperBuilt;
};
void PrintTo(const ChainFault& c, std::ostream* os) { *os << c.rule; }

class ChainFaultTest : public BuilderTest, public ::testing::WithParamInterface<ChainFault> {};

TEST_P(ChainFaultTest, ARefusedChainLeavesEmptyEntriesAtFullLength) {
  const ChainFault& c = GetParam();
  host::ChainOptions options;
  options.is3D = c.is3D;
  CRef oldRoot = MakeChain(host::SceneRoot(), 5, Vector3d::Zero(), options);
  OldParts old = SplitAfter(oldRoot, 2);
  host::FailCall(c.operation, c.failingCall);
  NewChains built = BuildBoth(old);

  ASSERT_EQ(old.upper.GetCount(), built.upper.GetCount());
  ASSERT_EQ(old.lower.GetCount(), built.lower.GetCount());
  for (long i = 0; i < built.upper.GetCount(); ++i) {
    EXPECT_EQ(c.upperBuilt, host::Exists(built.upper[i])) << "upper entry " << i;
    if (!c.upperBuilt) {
      EXPECT_TRUE(built.upper[i] == CRef()) << "upper entry " << i;
    }
  }
  EXPECT_EQ(c.upperBuilt, host::Exists(built.upperEffector));
  for (long i = 0; i < built.lower.GetCount(); ++i) {
    EXPECT_TRUE(built.lower[i] == CRef()) << "lower entry " << i;
  }
  EXPECT_TRUE(built.lowerRoot == CRef());
}

INSTANTIATE_TEST_SUITE_P(Faults, ChainFaultTest,
                         ::testing::Values(
                             // The upper 2D chain refused: nothing is built.
                             ChainFault{"upper 2D", false, host::Operation::Add2DChain, 1, false},
                             // The lower 2D chain refused: the upper one stands alone.
                             ChainFault{"lower 2D", false, host::Operation::Add2DChain, 2, true},
                             // The upper 3D chain refused.
                             ChainFault{"upper 3D", true, host::Operation::Add3DChain, 1, false},
                             // The lower 3D chain refused.
                             ChainFault{"lower 3D", true, host::Operation::Add3DChain, 2, true}),
                         [](const ::testing::TestParamInfo<ChainFault>& info) {
                           return CaseName(info.param.rule);
                         });

}  // namespace
}  // namespace orvane_test
