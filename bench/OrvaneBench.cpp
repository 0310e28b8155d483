// The Orvane benchmarks. Each iteration builds a fresh scene through the
// control face (not timed), selects the bones and times Plugin::Run("Orvane")
// alone (manual time), then checks that the split really happened. The
// journal is off in every scene (bench::FreshScene). At the end a summary
// prints the ratios that the targets are stated in. See README.md.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>

#include "HeapCounter.h"
#include "Scenes.h"

namespace {

using bench::Clock;
using XSI::CRef;

// ORVANE_BENCH_ITERATIONS=n caps every benchmark's iteration count (for
// profiling runs); unset, each benchmark runs the count it registers.
long Iterations(long wanted) {
  const char* text = std::getenv("ORVANE_BENCH_ITERATIONS");
  const long cap = text ? std::atol(text) : 0;
  return cap > 0 && cap < wanted ? cap : wanted;
}

double Seconds(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// ---------------------------------------------------------------- summary

// The ratios the targets are stated in, from the counters the benchmarks of
// this run kept; printed when the program ends, after the benchmarks' table.
class Summary {
 public:
  Summary() = default;
  Summary(const Summary&) = delete;
  Summary& operator=(const Summary&) = delete;

  void Keep(const std::string& key, const benchmark::State& state) {
    if (state.error_occurred()) return;
    for (const auto& counter : state.counters) values_[key][counter.first] = counter.second.value;
  }

  ~Summary() {
    if (values_.empty() || std::getenv("ORVANE_BENCH_HUGE_PAGE_CHILD")) return;
    const std::string big = "SplitMesh/points:1000000/deformers:32";
    const std::string huge = "huge/" + big;
    std::ostringstream out;
    out << "\nTargets (ratios measured in this run)\n";
    Line(out, "1M x 32 split: weight-sized arrays the module made", Get(big, "module_arrays"), 2.0,
         "", "the module makes an array beyond the snapshot and its working array");
    const bool readBack = Get(big, "copy_passes") > 3;
    Line(out, "1M x 32 split: weight-sized copy passes outside ApplyEnvelope",
         Get(big, "copy_passes"), 3.0, "",
         "the rebind reads the new envelope's weights back (GetArray) and then overwrites "
         "every one of them");
    Line(out, "1M x 32 split / the reference sequence", Get(big, "x_reference"), 1.10, "x",
         readBack ? "the rebind's read-back of the new weights (a copy into a new array, and "
                    "the host's default weights computed for it)"
                  : "work beyond the least: compare host_ms and module_ms");
    Line(out, "1M x 32 split with huge pages: the module's share / memcpy",
         Get(huge, "module_x_memcpy"), 5.0, "x",
         readBack ? "the rebind's read-back copy into a new array"
                  : "the first touch of the module's arrays and the carry");
    const double hugeMemcpy = Get(huge, "memcpy_ms");
    const double hugeReference = hugeMemcpy > 0 && Get(huge, "reference_ms") > 0
                                     ? Get(huge, "reference_ms") / hugeMemcpy
                                     : -1.0;
    const std::string floor =
        "the reference sequence alone is " + Fixed(hugeReference) +
        "x memcpy with huge pages here (the first touch of its new arrays)" +
        (readBack ? "; and the rebind's read-back, with the host's default weights" : "");
    Line(out, "1M x 32 split with huge pages: the whole split / memcpy", Get(huge, "x_memcpy"), 8.0,
         "x", floor.c_str());
    Line(out, "  (context) the reference sequence with huge pages / memcpy", hugeReference, -1.0,
         "x", "");
    Line(out, "  (context) 1M x 32 split, 4 KiB pages / memcpy", Get(big, "x_memcpy"), -1.0, "x",
         "");
    Line(out, "  (context) 1M x 32 split, 4 KiB pages / the reference sequence",
         Get(big, "x_reference"), -1.0, "x", "");
    Line(out, "  (context) 1M x 32 split, huge pages / the reference sequence",
         Get(huge, "x_reference"), -1.0, "x", "");
    Line(out, "  (context) 1M x 32 split: minor page faults per split", Get(big, "faults"), -1.0,
         "", "");
    Line(out, "  (context) 1M x 32 split with huge pages: minor page faults per split",
         Get(huge, "faults"), -1.0, "", "");
    const double small = Get("SplitEveryBone/bones:64", "per_split_x_len_ns");
    const double large = Get("SplitEveryBone/bones:2048", "per_split_x_len_ns");
    out << "  " << std::left << std::setw(72)
        << "every-bone split: instructions per split x length, 2048 / 64 bones"
        << "not measured in this run: the VM has no hardware counters (target <= 1.10x; "
           "met by callgrind, see bench/README.md)\n";
    Line(out, "every-bone split: time per split x length, 2048 / 64 bones",
         small > 0 && large > 0 ? large / small : -1.0, 1.25, "x",
         "the instructions per split x length are flat (callgrind), the time per "
         "instruction is not: the name tables and objects outgrow the caches and "
         "malloc_consolidate walks more free chunks");
    for (const char* nulls : {"1000", "10000", "100000"}) {
      Line(out, std::string("unrelated null, ") + nulls + " nulls + 100 meshes (ns per null)",
           Get(std::string("SplitUnrelated/nulls:") + nulls + "/meshes:100", "per_null_ns"), 100.0,
           " ns", "the split's scene-wide walks (FindChildren, ResetActor) visit every null");
    }
    Line(out, "unrelated null, 100000 nulls alone (ns per null)",
         Get("SplitUnrelated/nulls:100000/meshes:0", "per_null_ns"), 100.0, " ns",
         "the split's scene-wide walks (FindChildren, ResetActor) visit every null");
    // "Their snapshot and nothing more": 25% over the snapshot allowed.
    Line(out, "unrelated enveloped mesh: added split time / its snapshot",
         Get("SplitUnrelated/nulls:0/meshes:100", "mesh_x_snapshot"), 1.25, "x",
         "the rebind's bookkeeping per mesh beyond its snapshot");
    Line(out, "peak memory added by the 1M x 32 split (resident) / its weights",
         Get("PeakMemory/points:1000000/deformers:32", "peak_x_weights"), 2.2, "x",
         "the snapshot, the host's new weights and the working array are alive at once");
    Line(out, "peak memory added by the 1M x 32 split (heap) / its weights",
         Get("PeakMemory/points:1000000/deformers:32", "heap_x_weights"), 2.2, "x",
         "the snapshot, the host's new weights and the working array are alive at once");
    std::fputs(out.str().c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  double Get(const std::string& key, const std::string& counter) const {
    for (const auto& entry : values_) {
      if (entry.first == key) {
        auto found = entry.second.find(counter);
        if (found != entry.second.end()) return found->second;
      }
    }
    return -1.0;
  }

  static std::string Fixed(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << value;
    return text.str();
  }

  static void Line(std::ostream& out, const std::string& what, double value, double target,
                   const char* unit, const char* reason) {
    std::ostringstream text;
    text << "  " << std::left << std::setw(72) << what;
    if (value < 0) {
      text << "not run";
    } else {
      text << std::fixed << std::setprecision(value < 10 ? 3 : 1) << value << unit;
      if (target >= 0) {
        text << "  (target <= " << std::setprecision(2) << target << unit << ")  ";
        if (value <= target) {
          text << "met";
        } else {
          text << "MISSED: " << reason;
        }
      }
    }
    out << text.str() << "\n";
  }

  std::map<std::string, std::map<std::string, double>> values_;
};

Summary summary;

std::string Key(const char* name, const char* first, long a, const char* second = nullptr,
                long b = 0) {
  std::string key = std::string(name) + "/" + first + ":" + std::to_string(a);
  if (second) key += std::string("/") + second + ":" + std::to_string(b);
  return key;
}

// ---------------------------------------------------------------- memcpy

// Two page-aligned buffers of the weights' size, both written once (so that
// no page fault falls into the copy), the source holding the weights' bytes.
struct CopyBuffers {
  explicit CopyBuffers(const std::vector<double>& weights)
      : bytes(weights.size() * sizeof(double)), from(Pages(bytes)), to(Pages(bytes)) {
    std::memcpy(from.get(), weights.data(), bytes);
    std::memset(to.get(), 0, bytes);
  }
  double Time() {
    const auto start = Clock::now();
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
    return Seconds(start, Clock::now());
  }
  struct Free {
    void operator()(char* block) const { std::free(block); }
  };
  static std::unique_ptr<char, Free> Pages(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* block = std::aligned_alloc(page, (size + page - 1) / page * page);
    if (!block) throw std::bad_alloc();
    return std::unique_ptr<char, Free>(static_cast<char*>(block));
  }
  size_t bytes;
  std::unique_ptr<char, Free> from, to;
};

// A copy of the weights into a new array (std::vector's copy constructor):
// the memcpy plus the first touch of every page of the new array, which is
// what each weight-sized array that a split creates costs at least. The
// array is freed after the clock stops.
double TimeFreshCopy(const std::vector<double>& weights) {
  const auto start = Clock::now();
  std::vector<double> fresh(weights);
  benchmark::DoNotOptimize(fresh.data());
  benchmark::ClobberMemory();
  return Seconds(start, Clock::now());
}

// ---------------------------------------------------------------- checks

std::string CheckRun(const bench::Timed& run) {
  if (!run.status.Succeeded()) {
    return "Orvane failed (status " + std::to_string(run.status.GetCode()) +
           "): " + bench::FirstLoggedError();
  }
  std::string logged = bench::FirstLoggedError();
  if (!logged.empty()) return "Orvane logged: " + logged;
  return "";
}

// One split after bone `split` (0-based) of a chain of deformers - 1 bones
// that deforms mesh: the old chain is gone, the mesh's envelope lists the
// upper chain's root and bones, the lower chain's bones and the two new
// extra elements, and carries the recorded weights.
std::string CheckOneSplit(const bench::Timed& run, const bench::Chain& chain, int split,
                          const CRef& mesh, const bench::MeshInput& input, bool allWeights) {
  std::string problem = CheckRun(run);
  if (!problem.empty()) return problem;
  if (host::Exists(chain.root)) return "the old chain is still there";
  const int deformers = input.deformers;
  problem = bench::CheckCarriedWeights(mesh, input.weights, deformers,
                                       static_cast<size_t>(deformers) + 2, allWeights);
  if (!problem.empty()) return problem;
  const std::vector<CRef> now = host::Deformers(host::Envelopes(mesh)[0]);
  const CRef upper = host::ChainRootOf(now[0]);
  const CRef lower = host::ChainRootOf(now[static_cast<size_t>(deformers) - 1]);
  if (upper == lower) return "the mesh is still bound to one chain";
  if (host::Bones(upper).size() != static_cast<size_t>(split) + 1 ||
      host::Bones(lower).size() != static_cast<size_t>(deformers - 2 - split)) {
    return "the new chains have " + std::to_string(host::Bones(upper).size()) + " and " +
           std::to_string(host::Bones(lower).size()) + " bones";
  }
  return "";
}

// ---------------------------------------------------------------- one split, big mesh

// What one split makes and moves of weight-sized data, as exact counts. The
// quick run among the tests checks them (README.md: "Counted work"); a
// change to the rebind that makes fewer arrays or passes updates them.
// Module arrays: the snapshot of the recorded weights (GetArray) and the
// fresh working array the recorded weights are carried into (the host's new
// weights are not read back when every element is recorded). SDK transfers:
// the snapshot's read and the PutArray of the working array.
constexpr long kModuleArrays = 2;
constexpr long kSdkTransfers = 2;
// The carry of the recorded weights into the working array, a pass over the
// weights of the module's own that no counter outside the module sees.
constexpr long kCarryPasses = 1;

bool IsHugePageChild() { return std::getenv("ORVANE_BENCH_HUGE_PAGE_CHILD") != nullptr; }

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Anonymous memory the process holds on transparent huge pages, in bytes.
double AnonHugePageBytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("AnonHugePages:", 0) == 0) return std::atof(line.c_str() + 14) * 1024.0;
  }
  return 0.0;
}

// The least memory work any split of this mesh does through the SDK face,
// through the same allocator: the snapshot's copy of the recorded weights,
// the host's zero-filled weights of the new envelope, the carry of the
// recorded weights into a new array (their columns, the new ones 0), the
// copy of that array into the host's, and the three frees.
double TimeReference(const std::vector<double>& weights, size_t points, size_t oldCount,
                     size_t newCount) {
  const auto start = Clock::now();
  {
    std::vector<double> snapshot(weights);
    std::vector<double> hostWeights(points * newCount, 0.0);
    std::unique_ptr<double[]> working(new double[points * newCount]);
    for (size_t e = 0; e < points; ++e) {
      double* out = &working[e * newCount];
      std::memcpy(out, &snapshot[e * oldCount], oldCount * sizeof(double));
      std::fill(out + oldCount, out + newCount, 0.0);
    }
    std::memcpy(hostWeights.data(), working.get(), points * newCount * sizeof(double));
    benchmark::DoNotOptimize(hostWeights.data());
    benchmark::ClobberMemory();
  }
  return Seconds(start, Clock::now());
}

// The counts of one split, or what differs from the expected ones.
std::string CheckCounts(long moduleArrays, long transfers) {
  if (moduleArrays == kModuleArrays && transfers == kSdkTransfers) return "";
  return "the split made " + std::to_string(moduleArrays) + " weight-sized arrays (expected " +
         std::to_string(kModuleArrays) + ") and " + std::to_string(transfers) +
         " weight-sized GetArray/PutArray copies (expected " + std::to_string(kSdkTransfers) + ")";
}

void SplitMesh(benchmark::State& state) {
  const long points = state.range(0);
  const int deformers = static_cast<int>(state.range(1));
  const bench::MeshInput input = bench::MakeTube(points, deformers, Eigen::Vector3d::Zero());
  CopyBuffers copy(input.weights);
  const int split = (deformers - 1) / 2;
  // Weight-sized: at least the recorded weights' size (the new envelope's
  // weights are larger, with two more deformers); nothing else a split of
  // these meshes allocates comes near (its points take 24 of 64 bytes).
  const auto weightBytes = static_cast<std::int64_t>(copy.bytes);
  std::vector<double> splitS, copyS, freshS, referenceS, hostS, moduleS, faults;
  long moduleArrays = 0, transfers = 0, hostArrays = 0;
  double hugeBytes = 0.0;
  for (auto _ : state) {
    bench::FreshScene();
    bench::Chain chain = bench::AddChain(host::SceneRoot(), deformers - 1, Eigen::Vector3d::Zero());
    CRef mesh = bench::AddEnvelopedMesh(input, chain.Deformers());
    host::Select(chain.bones[static_cast<size_t>(split)]);
    if (splitS.empty()) hugeBytes = AnonHugePageBytes();
    freshS.push_back(TimeFreshCopy(input.weights));
    copyS.push_back(copy.Time());
    referenceS.push_back(TimeReference(input.weights, static_cast<size_t>(points),
                                       static_cast<size_t>(deformers),
                                       static_cast<size_t>(deformers) + 2));
    const long faultsBefore = MinorFaults();
    host::CountWeightTraffic(true, static_cast<size_t>(weightBytes));
    bench::heap::Start(weightBytes);
    const bench::Timed run = bench::RunOrvane();
    bench::heap::Stop();
    host::CountWeightTraffic(false);
    faults.push_back(static_cast<double>(MinorFaults() - faultsBefore));
    const host::WeightTraffic traffic = host::GetWeightTraffic();
    state.SetIterationTime(run.seconds);
    splitS.push_back(run.seconds);
    hostS.push_back(traffic.hostSeconds);
    moduleS.push_back(run.seconds - traffic.hostSeconds);
    hostArrays = traffic.envelopeArrays;
    moduleArrays = static_cast<long>(bench::heap::LargeAllocations()) - hostArrays;
    transfers = traffic.largeReads + traffic.largeWrites;
    std::string problem = CheckOneSplit(run, chain, split, mesh, input, splitS.size() == 1);
    if (problem.empty()) problem = CheckCounts(moduleArrays, transfers);
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  if (state.error_occurred() || splitS.empty()) return;
  const double splitMedian = Median(splitS);
  const double copyMedian = Median(copyS);
  const double moduleMedian = Median(moduleS);
  state.counters["weights_MB"] = static_cast<double>(copy.bytes) / 1e6;
  state.counters["split_ms"] = splitMedian * 1e3;
  state.counters["memcpy_ms"] = copyMedian * 1e3;
  state.counters["x_memcpy"] = splitMedian / copyMedian;
  state.counters["fresh_copy_ms"] = Median(freshS) * 1e3;
  state.counters["x_fresh_copy"] = splitMedian / Median(freshS);
  state.counters["reference_ms"] = Median(referenceS) * 1e3;
  state.counters["x_reference"] = splitMedian / Median(referenceS);
  state.counters["host_ms"] = Median(hostS) * 1e3;
  state.counters["module_ms"] = moduleMedian * 1e3;
  state.counters["module_x_memcpy"] = moduleMedian / copyMedian;
  state.counters["faults"] = Median(faults);
  state.counters["fault_pages_x_weights"] =
      Median(faults) * static_cast<double>(sysconf(_SC_PAGESIZE)) / static_cast<double>(copy.bytes);
  state.counters["module_arrays"] = static_cast<double>(moduleArrays);
  state.counters["host_arrays"] = static_cast<double>(hostArrays);
  state.counters["sdk_copies"] = static_cast<double>(transfers);
  state.counters["copy_passes"] = static_cast<double>(transfers + kCarryPasses);
  state.counters["huge_MB"] = hugeBytes / 1e6;
  const std::string key = Key("SplitMesh", "points", points, "deformers", deformers);
  summary.Keep(key, state);
  if (IsHugePageChild()) {
    // Handed to the parent process, which reads its standard output.
    std::printf("@counters %s", key.c_str());
    for (const auto& counter : state.counters) {
      std::printf(" %s=%.9g", counter.first.c_str(), counter.second.value);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

// The SplitMesh case again, in a child process of this program started with
// glibc's malloc giving its large blocks transparent huge pages
// (GLIBC_TUNABLES=glibc.malloc.hugetlb=1: madvise(MADV_HUGEPAGE) on every
// block it maps). The child's counters become this benchmark's.
void SplitMeshHugePages(benchmark::State& state) {
  const long points = state.range(0);
  const long deformers = state.range(1);
  const std::string key = Key("SplitMesh", "points", points, "deformers", deformers);
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    state.SkipWithError("cannot find this program's file");
    return;
  }
  const std::string command =
      "GLIBC_TUNABLES=glibc.malloc.hugetlb=1 ORVANE_BENCH_HUGE_PAGE_CHILD=1 '" + std::string(self) +
      "' '--benchmark_filter=^" + key + "/' 2>&1";
  for (auto _ : state) {
    std::map<std::string, double> counters;
    std::string output;
    FILE* child = popen(command.c_str(), "r");
    if (!child) {
      state.SkipWithError("cannot start the child process");
      break;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, child)) {
      output += line;
      std::istringstream words(line);
      std::string tag, name;
      words >> tag >> name;
      if (tag != "@counters" || name != key) continue;
      std::string pair;
      while (words >> pair) {
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
          counters[pair.substr(0, equals)] = std::atof(pair.c_str() + equals + 1);
        }
      }
    }
    const int status = pclose(child);
    if (status != 0 || counters.empty()) {
      const std::string problem = "the huge-page child failed: " + output.substr(0, 400);
      state.SkipWithError(problem.c_str());
      break;
    }
    state.SetIterationTime(counters["split_ms"] / 1e3);
    for (const auto& counter : counters) state.counters[counter.first] = counter.second;
  }
  summary.Keep("huge/" + key, state);
}

void Memcpy(benchmark::State& state) {
  const long points = state.range(0);
  const long deformers = state.range(1);
  CopyBuffers copy(std::vector<double>(static_cast<size_t>(points * deformers), 1.0));
  for (auto _ : state) state.SetIterationTime(copy.Time());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.bytes));
  state.counters["weights_MB"] = static_cast<double>(copy.bytes) / 1e6;
}

// ---------------------------------------------------------------- split at every bone

void SplitEveryBone(benchmark::State& state) {
  const int bones = static_cast<int>(state.range(0));
  const long splits = bones - 1;
  std::vector<double> runs;
  for (auto _ : state) {
    bench::FreshScene();
    bench::Chain chain = bench::AddChain(host::SceneRoot(), bones, Eigen::Vector3d::Zero());
    for (int b = 0; b + 1 < bones; ++b) host::Select(chain.bones[static_cast<size_t>(b)]);
    const bench::Timed run = bench::RunOrvane();
    state.SetIterationTime(run.seconds);
    runs.push_back(run.seconds);
    std::string problem = CheckRun(run);
    if (problem.empty() && host::Exists(chain.root)) problem = "the old chain is still there";
    if (problem.empty()) {
      const long chains = bench::CountSingleBoneChains("root");
      if (chains != bones) {
        problem = "expected " + std::to_string(bones) + " one-bone chains, found " +
                  std::to_string(chains);
      }
    }
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  if (runs.empty()) return;
  // The median run: a run slowed by another process on the machine moves it
  // less than it moves the mean.
  const double perRun = Median(runs);
  state.counters["splits"] = static_cast<double>(splits);
  state.counters["per_split_us"] = perRun / static_cast<double>(splits) * 1e6;
  state.counters["per_split_x_len_ns"] = perRun / static_cast<double>(splits * bones) * 1e9;
  summary.Keep(Key("SplitEveryBone", "bones", bones), state);
}

// ---------------------------------------------------------------- unrelated objects

constexpr long kUnrelatedMeshPoints = 1024;
constexpr int kMainDeformers = 8;   // root + 7 bones, split after the 4th bone
constexpr int kOtherDeformers = 4;  // root + 3 bones of a chain no split touches

struct UnrelatedScene {
  bench::Chain chain;
  CRef mesh;
  std::vector<CRef> others;
};

UnrelatedScene BuildUnrelated(long nulls, long meshes, const bench::MeshInput& main,
                              const bench::MeshInput& other) {
  bench::FreshScene();
  UnrelatedScene scene;
  scene.chain = bench::AddChain(host::SceneRoot(), kMainDeformers - 1, Eigen::Vector3d::Zero());
  scene.mesh = bench::AddEnvelopedMesh(main, scene.chain.Deformers());
  if (meshes > 0) {
    const bench::Chain rig =
        bench::AddChain(host::SceneRoot(), kOtherDeformers - 1, Eigen::Vector3d(0, 0, 20));
    for (long m = 0; m < meshes; ++m) {
      scene.others.push_back(bench::AddEnvelopedMesh(other, rig.Deformers()));
    }
  }
  for (long n = 0; n < nulls; ++n) {
    const Eigen::Vector3d at(static_cast<double>(n % 100), static_cast<double>((n / 100) % 100),
                             -5.0 - static_cast<double>(n / 10000));
    host::AddNull(host::SceneRoot(), "", host::MakePose(at));
  }
  host::Select(scene.chain.bones[3]);
  return scene;
}

std::string CheckUnrelated(const bench::Timed& run, const UnrelatedScene& scene,
                           const bench::MeshInput& main, const bench::MeshInput& other) {
  std::string problem = CheckOneSplit(run, scene.chain, 3, scene.mesh, main, true);
  if (!problem.empty()) return problem;
  if (!scene.others.empty()) {
    for (const CRef& mesh : {scene.others.front(), scene.others.back()}) {
      problem =
          bench::CheckCarriedWeights(mesh, other.weights, kOtherDeformers, kOtherDeformers, true);
      if (!problem.empty()) return "unrelated mesh: " + problem;
    }
  }
  return "";
}

// What the module's snapshot of one mesh reads through the SDK face: the
// mesh's envelopes, the first one's deformers and its weights, held until all
// are taken and then freed (the job frees its snapshots inside the run).
double TimeSnapshots(const std::vector<CRef>& meshes) {
  struct Snapshot {
    XSI::CRefArray deformers;
    XSI::CDoubleArray weights;
  };
  std::vector<std::unique_ptr<Snapshot>> snapshots;
  const auto start = Clock::now();
  for (const CRef& mesh : meshes) {
    XSI::CRefArray envelopes = XSI::X3DObject(mesh).GetEnvelopes();
    XSI::Envelope envelope(envelopes[0]);
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->deformers = envelope.GetDeformers();
    snapshot->weights = envelope.GetWeights(0.0).GetArray();
    snapshots.push_back(std::move(snapshot));
  }
  benchmark::DoNotOptimize(snapshots.data());
  snapshots.clear();
  return Seconds(start, Clock::now());
}

// One split in a scene with unrelated nulls and meshes, against a baseline
// built and split in the same iteration: the same scene without the nulls
// (or, with no nulls, without the meshes).
void SplitUnrelated(benchmark::State& state) {
  const long nulls = state.range(0);
  const long meshes = state.range(1);
  const long baseMeshes = nulls > 0 ? meshes : 0;
  const bench::MeshInput main =
      bench::MakeTube(kUnrelatedMeshPoints, kMainDeformers, Eigen::Vector3d::Zero());
  const bench::MeshInput other =
      bench::MakeTube(kUnrelatedMeshPoints, kOtherDeformers, Eigen::Vector3d(0, 0, 20));
  const bool measureSnapshots = baseMeshes == 0 && meshes > 0;
  std::vector<double> base, extra, snapshot;
  for (auto _ : state) {
    UnrelatedScene scene = BuildUnrelated(0, baseMeshes, main, other);
    const bench::Timed baseRun = bench::RunOrvane();
    std::string problem = CheckUnrelated(baseRun, scene, main, other);
    if (problem.empty()) {
      // The snapshots are read from a scene built as the one split next, at
      // the same point (right after building), so that both find the heap
      // in the same state.
      if (measureSnapshots) {
        scene = BuildUnrelated(nulls, meshes, main, other);
        snapshot.push_back(TimeSnapshots(scene.others));
      }
      scene = BuildUnrelated(nulls, meshes, main, other);
      const bench::Timed run = bench::RunOrvane();
      state.SetIterationTime(run.seconds);
      problem = CheckUnrelated(run, scene, main, other);
      base.push_back(baseRun.seconds);
      extra.push_back(run.seconds - baseRun.seconds);
    }
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  if (extra.empty()) return;
  const double added = Median(extra);
  state.counters["base_ms"] = Median(base) * 1e3;
  state.counters["extra_us"] = added * 1e6;
  if (nulls > 0) state.counters["per_null_ns"] = added / static_cast<double>(nulls) * 1e9;
  if (!snapshot.empty()) {
    const double perMesh = added / static_cast<double>(meshes);
    const double perSnapshot = Median(snapshot) / static_cast<double>(meshes);
    state.counters["per_mesh_us"] = perMesh * 1e6;
    state.counters["snapshot_us"] = perSnapshot * 1e6;
    state.counters["mesh_x_snapshot"] = perMesh / perSnapshot;
  }
  summary.Keep(Key("SplitUnrelated", "nulls", nulls, "meshes", meshes), state);
}

// ---------------------------------------------------------------- peak memory

struct ProcStatus {
  long long rssKiB = -1;
  long long hwmKiB = -1;
};

ProcStatus ReadProcStatus() {
  ProcStatus out;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) out.rssKiB = std::atoll(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) out.hwmKiB = std::atoll(line.c_str() + 6);
  }
  return out;
}

long long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct ChildReport {
  double seconds = 0.0;
  long long rssBeforeKiB = 0;  // VmRSS right before Plugin::Run
  long long hwmBeforeKiB = 0;  // VmHWM right before Plugin::Run (after the reset)
  long long maxRssAfterKiB = 0;
  long long heapPeakBytes = 0;
  long long heapAllocations = 0;
  bool hwmReset = false;
  char problem[240] = {};
};

// In the forked child: reset the high-water mark to the current resident
// size, run the split with the heap counter on, read the peaks, check.
ChildReport MeasureInChild(const bench::Chain& chain, int split, const CRef& mesh,
                           const bench::MeshInput& input) {
  ChildReport report;
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    report.hwmReset = static_cast<bool>(clear);
  }
  const ProcStatus before = ReadProcStatus();
  report.rssBeforeKiB = before.rssKiB;
  report.hwmBeforeKiB = before.hwmKiB;
  bench::heap::Start();
  const bench::Timed run = bench::RunOrvane();
  report.heapPeakBytes = bench::heap::Stop();
  report.heapAllocations = bench::heap::Allocations();
  report.maxRssAfterKiB = MaxRssKiB();
  report.seconds = run.seconds;
  const std::string problem = CheckOneSplit(run, chain, split, mesh, input, false);
  std::snprintf(report.problem, sizeof report.problem, "%s", problem.c_str());
  return report;
}

void PeakMemory(benchmark::State& state) {
  const long points = state.range(0);
  const int deformers = static_cast<int>(state.range(1));
  const int split = (deformers - 1) / 2;
  const bench::MeshInput input = bench::MakeTube(points, deformers, Eigen::Vector3d::Zero());
  const double weightBytes = static_cast<double>(input.weights.size() * sizeof(double));
  ChildReport report;
  for (auto _ : state) {
    bench::FreshScene();
    bench::Chain chain = bench::AddChain(host::SceneRoot(), deformers - 1, Eigen::Vector3d::Zero());
    CRef mesh = bench::AddEnvelopedMesh(input, chain.Deformers());
    host::Select(chain.bones[static_cast<size_t>(split)]);
    malloc_trim(0);
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const ChildReport measured = MeasureInChild(chain, split, mesh, input);
      const ssize_t written = write(channel[1], &measured, sizeof measured);
      _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(channel[1]);
    const ssize_t got = child > 0 ? read(channel[0], &report, sizeof report) : -1;
    close(channel[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the measuring child process failed");
      break;
    }
    state.SetIterationTime(report.seconds);
    if (report.problem[0]) {
      state.SkipWithError(report.problem);
      break;
    }
  }
  const double peak = static_cast<double>(report.maxRssAfterKiB - report.rssBeforeKiB) * 1024.0;
  state.counters["weights_MB"] = weightBytes / 1e6;
  state.counters["scene_rss_MB"] = static_cast<double>(report.rssBeforeKiB) * 1024.0 / 1e6;
  state.counters["peak_added_MB"] = peak / 1e6;
  state.counters["peak_x_weights"] = peak / weightBytes;
  state.counters["heap_peak_MB"] = static_cast<double>(report.heapPeakBytes) / 1e6;
  state.counters["heap_x_weights"] = static_cast<double>(report.heapPeakBytes) / weightBytes;
  state.counters["heap_allocs"] = static_cast<double>(report.heapAllocations);
  state.counters["hwm_reset"] = report.hwmReset ? 1.0 : 0.0;
  state.counters["hwm_over_rss_MB"] =
      static_cast<double>(report.hwmBeforeKiB - report.rssBeforeKiB) * 1024.0 / 1e6;
  summary.Keep(Key("PeakMemory", "points", points, "deformers", deformers), state);
}

void Register() {
  using benchmark::kMillisecond;
  benchmark::AddCustomContext("orvane_module", ORVANE_MODULE_PATH);
  benchmark::AddCustomContext("build_config", ORVANE_BENCH_CONFIG);
  benchmark::AddCustomContext("host_journal", "off (host::EnableJournal(false) in every scene)");
  const struct {
    long points;
    long deformers;
    long iterations;
  } meshes[] = {{10000, 8, 200},  {10000, 32, 100}, {100000, 8, 40},
                {100000, 32, 20}, {1000000, 8, 6},  {1000000, 32, 4}};
  for (const auto& m : meshes) {
    benchmark::RegisterBenchmark("Memcpy", Memcpy)
        ->ArgNames({"points", "deformers"})
        ->Args({m.points, m.deformers})
        ->Iterations(Iterations(m.iterations * 5))
        ->UseManualTime()
        ->Unit(kMillisecond);
  }
  for (const auto& m : meshes) {
    benchmark::RegisterBenchmark("SplitMesh", SplitMesh)
        ->ArgNames({"points", "deformers"})
        ->Args({m.points, m.deformers})
        ->Iterations(Iterations(m.iterations))
        ->UseManualTime()
        ->Unit(kMillisecond);
  }
  if (!IsHugePageChild()) {
    for (const auto& m : meshes) {
      benchmark::RegisterBenchmark("SplitMeshHugePages", SplitMeshHugePages)
          ->ArgNames({"points", "deformers"})
          ->Args({m.points, m.deformers})
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(kMillisecond);
    }
  }
  const struct {
    long bones;
    long iterations;
  } chains[] = {{8, 400}, {64, 60}, {512, 4}, {2048, 1}};
  for (const auto& c : chains) {
    benchmark::RegisterBenchmark("SplitEveryBone", SplitEveryBone)
        ->ArgNames({"bones"})
        ->Args({c.bones})
        ->Iterations(Iterations(c.iterations))
        ->UseManualTime()
        ->Unit(kMillisecond);
  }
  const struct {
    long nulls;
    long meshes;
    long iterations;
  } unrelated[] = {
      {0, 100, 60}, {1000, 100, 60}, {10000, 100, 40}, {100000, 100, 12}, {100000, 0, 12}};
  for (const auto& u : unrelated) {
    benchmark::RegisterBenchmark("SplitUnrelated", SplitUnrelated)
        ->ArgNames({"nulls", "meshes"})
        ->Args({u.nulls, u.meshes})
        ->Iterations(Iterations(u.iterations))
        ->UseManualTime()
        ->Unit(kMillisecond);
  }
  benchmark::RegisterBenchmark("PeakMemory", PeakMemory)
      ->ArgNames({"points", "deformers"})
      ->Args({1000000, 32})
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(kMillisecond);
}

// Registered when the program is loaded, before BENCHMARK_MAIN's main runs.
const bool registered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
