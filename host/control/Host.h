// The control face of the stand-in host, for tests, the runner and the
// benchmarks: it builds and inspects scenes, sets the selection, reads the
// log and the journal, injects faults, and loads plug-ins and runs their
// commands. The module never sees it.
//
// Names passed here are UTF-8; the scene keeps them as wide strings.
// Functions that take a reference to a deleted or mistyped object throw
// host::Error, naming what was wrong.
#pragma once

#include <Eigen/Geometry>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "xsi/Xsi.h"

namespace host {

using XSI::CRef;
using Pose = Eigen::Transform<double, 3, Eigen::Affine>;

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// --- scene lifetime

// Replaces the scene by an empty one: scene root, empty selection with the
// "object" filter, empty log and journal, no fault armed. References into
// the old scene become invalid.
void ResetScene();

// --- text and math

std::string ToUtf8(const XSI::CString& text);
XSI::CString FromUtf8(const std::string& text);
Pose ToPose(const XSI::MATH::CTransformation& transform);
XSI::MATH::CTransformation ToTransformation(const Pose& pose);
// Scale first, then rotation about X, then Y, then Z (degrees), then the
// translation.
Pose MakePose(const Eigen::Vector3d& translation,
              const Eigen::Vector3d& rotationDegrees = Eigen::Vector3d::Zero(),
              const Eigen::Vector3d& scale = Eigen::Vector3d::Ones());

// --- names

// The name the host gives an object created or renamed with name, before
// numbering: '.' (it separates models in full names) and control characters
// (below 0x20, and 0x7f) become '_', every other character is kept, and
// invalid UTF-8 sequences become U+FFFD. "" stays "" (the object then takes
// its kind's default name). A name taken in its model is numbered on top of
// this; a tool that must keep a name as given checks LegalName(name) == name.
std::string LegalName(const std::string& name);

// The names of one model's objects as the host gives them, apart from any
// scene, for a tool that names objects before it builds them: Take gives
// the name an object created with requested would get in a model that
// holds the names taken so far (LegalName of it, or defaultName for "",
// numbered as the host numbers a taken name), and takes it. The table owns
// its names. Amortised constant time per name, as the host's own numbering.
class NameTable {
 public:
  NameTable();
  ~NameTable();
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  std::string Take(const std::string& requested, const std::string& defaultName);

 private:
  struct Names;
  std::unique_ptr<Names> names_;
};

// --- building

CRef SceneRoot();
CRef AddModel(const CRef& parent, const std::string& name);
CRef AddNull(const CRef& parent, const std::string& name, const Pose& global = Pose::Identity());
CRef AddPolygonMesh(const CRef& parent, const std::string& name,
                    const std::vector<Eigen::Vector3d>& points,
                    const std::vector<std::vector<long>>& polygons,
                    const Pose& global = Pose::Identity());

struct ChainOptions {
  bool is3D = false;
  Eigen::Vector3d normal = Eigen::Vector3d::UnitZ();
  // Names of the root, the bones in order and the effector; a missing or
  // empty entry takes the host's default.
  std::vector<std::string> names;
};
// A chain through joints (global positions, at least two, no two in a row
// equal): the root at the first, one bone per pair, the effector at the
// last. Returns the root.
CRef AddChain(const CRef& parent, const std::vector<Eigen::Vector3d>& joints,
              const ChainOptions& options = {});

// --- inspecting

bool Exists(const CRef& ref);
std::string Name(const CRef& ref);
std::string FullName(const CRef& ref);
std::string TypeOf(const CRef& ref);
CRef Find(const std::string& fullName);  // empty when nothing has that full name
CRef Parent(const CRef& ref);
std::vector<CRef> Children(const CRef& ref);
// Every object below ref, depth first, a parent before its children.
std::vector<CRef> Descendants(const CRef& ref);
Pose Global(const CRef& ref);
Pose Local(const CRef& ref);
void PutGlobal(const CRef& ref, const Pose& pose);
void PutLocal(const CRef& ref, const Pose& pose);
void Rename(const CRef& ref, const std::string& name);
XSI::CValue Parameter(const CRef& ref, const std::string& name);
void PutParameter(const CRef& ref, const std::string& name, const XSI::CValue& value);

// --- chains

bool IsChainElement(const CRef& ref);
CRef ChainRootOf(const CRef& element);
std::vector<CRef> Bones(const CRef& root);
CRef Effector(const CRef& root);
bool Is3DChain(const CRef& root);
// The bone type AddBone was given (the first bone: 2 for a 3D chain, else 1).
int BoneType(const CRef& bone);
double BoneLength(const CRef& bone);
bool IsMuted(const CRef& root);
void SetMuted(const CRef& root, bool muted);
// The end of the bone in global space.
Eigen::Vector3d BoneTip(const CRef& bone);

// --- meshes and envelopes

std::vector<Eigen::Vector3d> Points(const CRef& mesh);
std::vector<std::vector<long>> Polygons(const CRef& mesh);
std::vector<CRef> Envelopes(const CRef& mesh);
// Applies an envelope as SceneItem::ApplyEnvelope does; with weights
// (points x deformers, element-major) they replace the host's first ones.
CRef ApplyEnvelope(const CRef& mesh, const std::vector<CRef>& deformers,
                   const std::vector<double>& weights = {});
std::vector<CRef> Deformers(const CRef& envelope);
std::vector<double> Weights(const CRef& envelope);
// The same weights without a copy: the host's own array, valid until the
// envelope or the scene changes (for a reader that keeps only part of them).
const std::vector<double>& HeldWeights(const CRef& envelope);
Pose BindPose(const CRef& envelope, size_t deformer);
// The mesh's global pose when the envelope was applied.
Pose MeshBindPose(const CRef& envelope);
// Replaces the envelope's recorded poses: the mesh's and one per deformer,
// in deformer order (a scene file that describes an envelope bound
// elsewhere than where its objects now stand).
void SetBindPoses(const CRef& envelope, const Pose& meshBind, const std::vector<Pose>& deformers);
// The mesh's points in global space, deformed by all of its envelopes as a
// deformer stack: each envelope, in the order applied, skins the points that
// the one before gave (linear blend skinning), the first starting from the
// mesh's pose at its application. Undeformed when it has none. Linear in
// points x deformers.
std::vector<Eigen::Vector3d> DeformedPoints(const CRef& mesh);

// --- selection

struct SelectedItem {
  CRef ref;  // an object, or a subcomponent standing for selected components
  bool branch = false;
};
void Select(const CRef& ref, bool branch = false);
// Selects components of a mesh: class XSI::siVertexID, siEdgeID or
// siPolygonID, and their indices.
CRef SelectComponents(const CRef& mesh, XSI::siClassID componentClass,
                      const std::vector<long>& indices);
void ClearSelection();
void SetSelectionFilter(const std::string& name);  // "object" or "Vertex"
std::string SelectionFilter();
std::vector<SelectedItem> SelectionItems();

// --- log and journal

struct LogEntry {
  std::string message;
  int severity = 0;
};
std::vector<LogEntry> Log();
void ClearLog();
const std::vector<std::string>& Journal();
void ClearJournal();
void EnableJournal(bool on);

// --- faults

// The calls whose n-th use FailCall can make fail; the scene keeps one
// counter per operation, so RemoveFlexEnv stays last.
enum class Operation {
  Add2DChain,
  Add3DChain,
  AddBone,
  AddChild,
  ApplyEnvelope,
  PutArray,
  DeleteObj,
  RemoveFlexEnv,
};
// The n-th call of op from now on (1: the next one) fails, and so do the
// times - 1 calls of op that follow it; n = 0 disarms.
void FailCall(Operation op, long n, long times = 1);
// New envelopes list their deformers in reverse order.
void ReverseEnvelopeDeformers(bool on);
// New envelopes also get this deformer, not asked for (empty: none).
void AddUnaskedDeformer(const CRef& deformer);

// --- scripts

// Runs VBScript code as Application::ExecuteScriptCode does.
XSI::CScriptErrorDescriptor RunScript(const std::string& code);

// --- plug-ins

struct RegisteredCommand {
  std::string name;
  std::string scriptName;
  std::string description;
  std::string tooltip;
  std::vector<std::pair<long, bool>> flags;  // in the order they were set
};

// A loaded plug-in module. Loading resolves XSILoadPlugin and calls it with
// a registrar, then for each registered command resolves <command>_Init and
// <command>_Execute and calls the first; a missing export throws Error
// naming it. Destruction calls XSIUnloadPlugin and unloads the module.
class Plugin {
 public:
  explicit Plugin(const std::string& path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  std::string name() const;
  std::string author() const;
  std::string email() const;
  std::string url() const;
  std::pair<long, long> version() const;
  std::vector<RegisteredCommand> commands() const;

  // Runs a registered command: calls <command>_Execute with a context.
  XSI::CStatus Run(const std::string& command);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// --- weight traffic, for the benchmarks

// What the SDK calls that move envelope weights did while counting was on:
// GetArray and PutArray of an envelope's weights, the SDK's ApplyEnvelope
// and the RemoveFlexEnv command. hostSeconds is the time spent inside them.
// A transfer of at least the largeBytes given to CountWeightTraffic counts
// as large too.
struct WeightTraffic {
  double hostSeconds = 0.0;
  long reads = 0, writes = 0;
  long largeReads = 0, largeWrites = 0;
  long long bytesRead = 0, bytesWritten = 0;
  long envelopeArrays = 0;  // weight arrays made by ApplyEnvelope
  long long envelopeBytes = 0;
};
// Starts counting from zero (on), or stops it and keeps the counts (off).
void CountWeightTraffic(bool on, std::size_t largeBytes = 0);
WeightTraffic GetWeightTraffic();

}  // namespace host
