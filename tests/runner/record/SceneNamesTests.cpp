// Full names and the parents-first order of a scene record's objects.
#include <gtest/gtest.h>

#include "runner/common/InputError.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {
namespace {

ObjectRecord Object(ObjectKind kind, const std::string& name, const std::string& parent) {
  ObjectRecord object;
  object.kind = kind;
  object.name = name;
  object.parent = parent;
  return object;
}

ObjectRecord Null(const std::string& name, const std::string& parent = "") {
  return Object(ObjectKind::kNull, name, parent);
}

struct OrderCase {
  const char* what;
  std::vector<ObjectRecord> objects;
  std::vector<std::string> order;  // full names, parents first
};

TEST(SceneNames, ParentsComeFirstInTheOrderOfRepeatedPasses) {
  ObjectRecord model = Object(ObjectKind::kModel, "M", "");
  ObjectRecord chain = Object(ObjectKind::kChain, "R", "M");
  chain.chain.bones = {{"B1", {}, std::nullopt, "", std::nullopt},
                       {"B2", {}, std::nullopt, "", std::nullopt}};
  chain.chain.effector.name = "E";
  const std::vector<OrderCase> cases = {
      // In file order, each after its parent: kept as given.
      {"in order", {Null("A"), Null("B", "A"), Null("C", "B")}, {"A", "B", "C"}},
      // A <- B <- C listed the other way round: one pass places one each.
      {"reversed", {Null("C", "B"), Null("B", "A"), Null("A")}, {"A", "B", "C"}},
      //   B       A waits for B, then C (after A in the file) comes in the
      //   `A      same pass as A, D (before A) one pass later.
      //     `C,D
      {"mixed", {Null("D", "A"), Null("A", "B"), Null("B"), Null("C", "A")}, {"B", "A", "C", "D"}},
      // Under a model's bone: the child takes the model's namespace.
      {"under a bone", {Null("N", "M.B1"), model, chain}, {"M", "M.R", "M.N"}},
      {"under a null in a model", {Null("K", "M.N"), Null("N", "M"), model}, {"M", "M.N", "M.K"}},
  };
  for (const OrderCase& c : cases) {
    SceneRecord record;
    record.objects = c.objects;
    SceneNames names = ResolveNames(record, "case.json");
    std::vector<std::string> got;
    for (size_t i : names.order) got.push_back(names.fullName[i]);
    EXPECT_EQ(got, c.order) << c.what;
  }
}

TEST(SceneNames, ChainElementsAreDeclaredInTheirModel) {
  SceneRecord record;
  record.objects = {Object(ObjectKind::kModel, "M", ""), Object(ObjectKind::kChain, "R", "M")};
  record.objects[1].chain.bones = {{"B1", {}, std::nullopt, "", std::nullopt}};
  record.objects[1].chain.effector.name = "E";
  SceneNames names = ResolveNames(record, "case.json");
  ASSERT_EQ(names.declared.count("M.B1"), 1u);
  EXPECT_EQ(names.declared.at("M.B1").object, 1u);
  EXPECT_EQ(names.declared.at("M.E").object, 1u);
  EXPECT_EQ(names.declared.at("M").prefix, "M.");
  EXPECT_EQ(DidYouMean("B1", names.declared), " (did you mean \"M.B1\"?)");
  EXPECT_EQ(DidYouMean("Q", names.declared), "");
}

TEST(SceneNames, UnresolvedNamesAreRefusedNamingTheObject) {
  struct Case {
    const char* what;
    std::vector<ObjectRecord> objects;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing parent",
       {Null("A"), Null("B", "Z")},
       "f: object \"B\": the parent \"Z\" does not exist"},
      {"loop",
       {Null("A", "B"), Null("B", "A")},
       "f: object \"A\": its parent \"B\" is among its own descendants (the parents loop)"},
      {"twice",
       {Null("A"), Null("A")},
       "f: object \"A\": the name \"A\" is used twice (names are unique in a model)"},
  };
  for (const Case& c : cases) {
    SceneRecord record;
    record.objects = c.objects;
    try {
      ResolveNames(record, "f");
      ADD_FAILURE() << c.what << ": resolved";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvane::runner
