// The runner's benchmarks: the orvane program end to end on generated
// characters (glTF in and out, JSON in and out), beside one plain assimp
// import of the same .glb and one plain nlohmann-json parse of the same
// scene file, a real rig file, and the cost pairs of hostile sizes. Every
// measurement runs in a child process of its own (the runner exec'ed, the
// plain import and parse forked), timed by the wall clock and by its CPU
// time, and measured by its peak resident memory (wait4's ru_maxrss, which takes in the runner's
// own import child). Inputs are generated into a scratch folder under the
// system's temporary folder, removed at the end; nothing is written into
// the source tree. The summary at the end prints each target's ratio as
// measured in this run, in CPU time (user and system), which the load of a
// shared machine moves less than the wall clock. See README.md.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RunnerInputs.h"
#include "runner/formats/json/SceneJsonStream.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One measured run of a child process.
struct Run {
  double seconds = 0;     // wall clock
  double cpuSeconds = 0;  // user and system time, the waited children's included
  double peakBytes = 0;
  int status = 0;               // the exit code; -1 when it did not exit
  std::vector<double> figures;  // what a forked child sent back
};

// wall time and peak memory of the child pid, waited for.
Run Wait(pid_t pid, Clock::time_point start) {
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void Quiet() {
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
}

// Runs the program of argv (output to /dev/null).
Run RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    Quiet();
    execv(args[0], args.data());
    _exit(127);
  }
  return Wait(pid, start);
}

// Runs work in a forked child; it exits 0, or 1 when work throws. The
// figures work returns come back through a pipe into run.figures.
Run RunInChildWithFigures(const std::function<std::vector<double>()>& work) {
  std::cout.flush();
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    Run failed;
    failed.status = -1;
    return failed;
  }
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    try {
      const std::vector<double> figures = work();
      const ssize_t bytes = static_cast<ssize_t>(figures.size() * sizeof(double));
      if (write(pipeEnds[1], figures.data(), figures.size() * sizeof(double)) != bytes) _exit(1);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::vector<double> figures;
  double figure;
  while (read(pipeEnds[0], &figure, sizeof figure) == static_cast<ssize_t>(sizeof figure))
    figures.push_back(figure);
  close(pipeEnds[0]);
  Run run = Wait(pid, start);
  run.figures = figures;
  return run;
}

// Runs work in a forked child; it exits 0, or 1 when work throws.
Run RunInChild(const std::function<void()>& work) {
  return RunInChildWithFigures([&]() -> std::vector<double> {
    work();
    return {};
  });
}

// The bytes the process has resident now (/proc/self/statm).
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The highest resident bytes of the process so far.
double PeakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// The best of repeats runs: the least time, and the least peak.
Run Best(int repeats, const std::function<Run()>& once) {
  Run best = once();
  for (int i = 1; i < repeats; ++i) {
    const Run run = once();
    if (run.status != best.status) return run;
    if (run.seconds < best.seconds) best.figures = run.figures;
    best.seconds = std::min(best.seconds, run.seconds);
    best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
    best.peakBytes = std::min(best.peakBytes, run.peakBytes);
  }
  return best;
}

// ORVANE_BENCH_REPEATS=n: runs of each measurement (the best is kept).
int Repeats(size_t size, size_t big) {
  if (const char* text = std::getenv("ORVANE_BENCH_REPEATS")) return std::max(1, std::atoi(text));
  return size >= big ? 1 : 3;
}

// The scratch folder: made at the first use, removed when the program ends.
// ORVANE_BENCH_SCRATCH=DIR puts it at DIR (an existing folder) and keeps it,
// with the generated inputs and the written outputs, for profiling by hand.
class Scratch {
 public:
  ~Scratch() {
    std::error_code ignored;
    if (!folder_.empty() && !kept_) fs::remove_all(folder_, ignored);
  }
  std::string Path(const std::string& name) {
    if (folder_.empty() && std::getenv("ORVANE_BENCH_SCRATCH")) {
      folder_ = std::getenv("ORVANE_BENCH_SCRATCH");
      kept_ = true;
    }
    if (folder_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
      if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
      folder_ = pattern;
    }
    return (fs::path(folder_) / name).string();
  }

 private:
  std::string folder_;
  bool kept_ = false;
};
Scratch scratch;

// An input, generated once (in a child, so that the benchmark's own
// process stays small for the forked measurements).
std::string Input(const std::string& name, const std::function<void(const std::string&)>& make) {
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const std::string path = scratch.Path(name);
  const Run run = RunInChild([&] { make(path); });
  return made[name] = run.status == 0 ? path : "";
}

const std::string kRunner = ORVANE_RUNNER_PATH;

std::string CharacterGlb(size_t points) {
  return Input("character-" + std::to_string(points) + ".glb",
               [points](const std::string& path) { bench::WriteCharacterGlb(path, points); });
}

// The scene file of the character, as the runner converts the .glb.
std::string CharacterJson(size_t points) {
  return Input("character-" + std::to_string(points) + ".json", [points](const std::string& path) {
    const Run run = RunProgram({kRunner, "convert", CharacterGlb(points), path});
    if (run.status != 0) throw std::runtime_error("convert failed");
  });
}

double FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0.0 : static_cast<double>(size);
}

// What the summary reads: per benchmark name, its figures.
std::map<std::string, std::map<std::string, double>> figures;

// Reports run as the iteration's time and the counters; an exit code
// outside allowed stops the benchmark with an error.
void Report(benchmark::State& state, const std::string& key, const Run& run, double units,
            const char* unit, std::initializer_list<int> allowed = {0}) {
  bool ok = false;
  for (int code : allowed) ok = ok || run.status == code;
  for (auto _ : state) state.SetIterationTime(run.seconds);
  if (!ok) {
    state.SkipWithError(("exit status " + std::to_string(run.status)).c_str());
    return;
  }
  state.counters["peak_MB"] = run.peakBytes / 1e6;
  state.counters["cpu_s"] = run.cpuSeconds;
  if (units > 0) state.counters[std::string("peak_B_per_") + unit] = run.peakBytes / units;
  figures[key]["wall"] = run.seconds;
  figures[key]["seconds"] = run.cpuSeconds;
  figures[key]["peak"] = run.peakBytes;
}

constexpr size_t kBigCharacter = 1000000;
// The bone split in every character: the middle of limb 2.
const char* const kCharacterBone = "L2_20";

// ---------------------------------------------------------------- routes

void Route(benchmark::State& state, const std::string& route, size_t points) {
  const std::string key = route + "/" + std::to_string(points);
  const std::string glb = CharacterGlb(points);
  const bool jsonIn = route.rfind("json", 0) == 0;
  const std::string in = jsonIn ? CharacterJson(points) : glb;
  const std::string out =
      scratch.Path("out-" + key.substr(0, key.find('/')) +
                   (route.find("to_json") != std::string::npos ? ".json" : ".glb"));
  const Run run = Best(Repeats(points, kBigCharacter), [&] {
    return RunProgram({kRunner, "split", in, "--select", kCharacterBone, "-o", out});
  });
  Report(state, key, run, static_cast<double>(points), "point");
  state.counters["out_vs_glb"] = FileBytes(out) / FileBytes(glb);
  figures[key]["out_vs_glb"] = FileBytes(out) / FileBytes(glb);
}

void AssimpImport(benchmark::State& state, size_t points) {
  const std::string glb = CharacterGlb(points);
  const Run run = Best(Repeats(points, kBigCharacter), [&] {
    return RunInChild([&] {
      Assimp::Importer importer;
      if (!importer.ReadFile(glb, aiProcess_ValidateDataStructure)) throw std::runtime_error("");
    });
  });
  Report(state, "assimp/" + std::to_string(points), run, static_cast<double>(points), "point");
}

void PlainParse(benchmark::State& state, size_t points) {
  const std::string json = CharacterJson(points);
  const Run run = Best(Repeats(points, kBigCharacter), [&] {
    return RunInChild([&] {
      std::ifstream in(json, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const nlohmann::json doc = nlohmann::json::parse(text.str());
      if (!doc.is_object()) throw std::runtime_error("");
    });
  });
  Report(state, "parse/" + std::to_string(points), run, static_cast<double>(points), "point");
  state.counters["file_MB"] = FileBytes(json) / 1e6;
}

// The bytes of the record's arrays and strings (capacities), the least a
// reader that fills it holds.
double RecordBytes(const orvane::runner::SceneRecord& record) {
  double bytes = static_cast<double>(record.objects.capacity() * sizeof(record.objects[0]));
  for (const auto& object : record.objects) {
    bytes += static_cast<double>(object.name.capacity() + object.parent.capacity());
    bytes += static_cast<double>(object.mesh.points.capacity() * sizeof(object.mesh.points[0]));
    bytes += static_cast<double>(object.mesh.polygons.capacity() * sizeof(std::vector<long>));
    for (const auto& polygon : object.mesh.polygons)
      bytes += static_cast<double>(polygon.capacity() * sizeof(long));
    for (const auto& envelope : object.mesh.envelopes)
      bytes += static_cast<double>(envelope.weights.capacity() * sizeof(double));
    bytes +=
        static_cast<double>(object.chain.joints.capacity() * sizeof(Eigen::Vector3d) +
                            object.chain.bones.capacity() * sizeof(orvane::runner::ElementRecord));
  }
  return bytes;
}

// The scene-file reader alone, in the child: the figures sent back are the
// memory it held at its peak beyond what the child held before (text
// included), the text's bytes and the record's.
Run ReadScene(const std::string& path, int repeats) {
  return Best(repeats, [&] {
    return RunInChildWithFigures([&]() -> std::vector<double> {
      const double before = ResidentBytes();
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const orvane::runner::SceneRecord record = orvane::runner::ReadSceneText(text, path);
      return {PeakResidentBytes() - before, static_cast<double>(text.size()), RecordBytes(record)};
    });
  });
}

void SceneRead(benchmark::State& state, size_t points) {
  const std::string json = CharacterJson(points);
  const Run run = ReadScene(json, Repeats(points, kBigCharacter));
  const std::string key = "read/" + std::to_string(points);
  Report(state, key, run, static_cast<double>(points), "point");
  if (run.figures.size() == 3) {
    state.counters["held_MB"] = run.figures[0] / 1e6;
    state.counters["record_MB"] = run.figures[2] / 1e6;
    state.counters["held_vs_record"] = run.figures[0] / run.figures[2];
    figures[key]["held_vs_record"] = run.figures[0] / run.figures[2];
    figures[key]["beyond_text_vs_record"] = (run.figures[0] - run.figures[1]) / run.figures[2];
  }
}

// ---------------------------------------------------------------- real file

const char* const kModelFolders[] = {"/usr/share/assimp/models", "/usr/local/share/assimp/models"};

std::string RealFile() {
  for (const char* folder : kModelFolders) {
    const std::string path = std::string(folder) + "/FBX/huesitos.fbx";
    if (fs::exists(path)) return path;
  }
  return "";
}

void RealRoute(benchmark::State& state, const std::string& extension) {
  const std::string file = RealFile();
  if (file.empty()) {
    state.SkipWithError("FBX/huesitos.fbx of assimp-testmodels is not installed");
    return;
  }
  const std::string out = scratch.Path("huesitos-split" + extension);
  const Run run = Best(3, [&] {
    return RunProgram({kRunner, "split", file, "--select", "Bone_002", "-o", out});
  });
  Report(state, "real" + extension, run, 0, "");
}

void RealImport(benchmark::State& state) {
  const std::string file = RealFile();
  if (file.empty()) {
    state.SkipWithError("FBX/huesitos.fbx of assimp-testmodels is not installed");
    return;
  }
  const Run run = Best(3, [&] {
    return RunInChild([&] {
      Assimp::Importer importer;
      if (!importer.ReadFile(file, aiProcess_ValidateDataStructure)) throw std::runtime_error("");
    });
  });
  Report(state, "real/assimp", run, 0, "");
}

// ---------------------------------------------------------------- cost pairs

// The cost pairs: each the same work on an input 10 times the other's.
struct CostPair {
  const char* name;
  size_t small, big;
  const char* unit;
  std::function<std::vector<std::string>(size_t)> command;  // the runner's arguments
};

const std::vector<CostPair>& CostPairs() {
  static const std::vector<CostPair> pairs = {
      {"star_import", 3000, 30000, "joint",
       [](size_t n) {
         return std::vector<std::string>{
             "show", "--outline",
             Input("star-" + std::to_string(n) + ".glb",
                   [n](const std::string& p) { bench::WriteStarGlb(p, n); })};
       }},
      {"unweighted_import", 200, 2000, "point",
       [](size_t n) {
         return std::vector<std::string>{
             "show", "--outline",
             Input("unweighted-" + std::to_string(n) + ".glb",
                   [n](const std::string& p) { bench::WriteUnweightedGlb(p, n); })};
       }},
      {"nulls_load", 40000, 400000, "null",
       [](size_t n) {
         return std::vector<std::string>{
             "show", "--outline",
             Input("nulls-" + std::to_string(n) + ".json",
                   [n](const std::string& p) { bench::WriteNullsJson(p, n); })};
       }},
      {"nulls_read", 40000, 400000, "null", nullptr},
      {"chain_split", 1000, 10000, "joint",
       [](size_t n) {
         return std::vector<std::string>{
             "split",
             Input("chain-" + std::to_string(n) + ".json",
                   [n](const std::string& p) { bench::WriteChainJson(p, n); }),
             "--select",
             "B" + std::to_string(n / 2),
             "-o",
             scratch.Path("chain-" + std::to_string(n) + "-split.json")};
       }},
  };
  return pairs;
}

void Cost(benchmark::State& state, const CostPair& pair, size_t n) {
  const std::string key = std::string(pair.name) + "/" + std::to_string(n);
  if (!pair.command) {
    // The scene-file reader alone, on the nulls file of the same size.
    const std::string path = Input("nulls-" + std::to_string(n) + ".json",
                                   [n](const std::string& p) { bench::WriteNullsJson(p, n); });
    Report(state, key, ReadScene(path, 3), static_cast<double>(n), pair.unit);
    return;
  }
  std::vector<std::string> argv{kRunner};
  for (std::string& a : pair.command(n)) argv.push_back(std::move(a));
  const Run run = Best(3, [&] { return RunProgram(argv); });
  // A report that FAILs (exit 1) still measured the whole run.
  Report(state, key, run, static_cast<double>(n), pair.unit, {0, 1});
}

// ---------------------------------------------------------------- summary

double Get(const std::string& key, const char* figure) {
  auto it = figures.find(key);
  if (it == figures.end()) return NAN;
  auto f = it->second.find(figure);
  return f == it->second.end() ? NAN : f->second;
}

void Line(std::ostream& out, const std::string& what, double value, double target, const char* unit,
          const std::string& whenMissed = "") {
  out << "  " << std::left << std::setw(62) << what << std::right;
  if (std::isnan(value)) {
    out << "not run\n";
    return;
  }
  out << std::setw(9) << std::fixed << std::setprecision(2) << value << unit;
  if (target > 0) {
    out << "  (target <= " << target << unit << ")  " << (value <= target ? "met" : "MISSED");
    if (value > target && !whenMissed.empty()) out << ": " << whenMissed;
  }
  out << "\n";
}

double Exponent(double small, double big, double factor) {
  return std::log(big / small) / std::log(factor);
}

void PrintSummary() {
  const std::string big = std::to_string(kBigCharacter), small = std::to_string(kBigCharacter / 10);
  std::ostringstream out;
  out << "\nTargets (ratios measured in this run)\n";
  Line(out, "1M points: glb -> glb split / one assimp import",
       Get("glb_to_glb/" + big, "seconds") / Get("assimp/" + big, "seconds"), 3.0, "x");
  Line(out, "1M points: json -> json split / glb -> glb split",
       Get("json_to_json/" + big, "seconds") / Get("glb_to_glb/" + big, "seconds"), 2.0, "x");
  Line(out, "1M points: written .json / the .glb", Get("json_to_json/" + big, "out_vs_glb"), 2.0,
       "x");
  for (const char* route : {"glb_to_glb", "json_to_json", "json_to_glb"}) {
    Line(out, std::string("1M points: ") + route + " peak memory per point",
         Get(std::string(route) + "/" + big, "peak") / kBigCharacter, 1024.0, " B");
  }
  for (const char* route : {"glb_to_glb", "json_to_json", "json_to_glb"}) {
    const std::string a = std::string(route) + "/" + small, b = std::string(route) + "/" + big;
    Line(out, std::string(route) + ": time exponent, 100k -> 1M points",
         Exponent(Get(a, "seconds"), Get(b, "seconds"), 10), 1.05, "");
    Line(out, std::string(route) + ": peak memory exponent, 100k -> 1M points",
         Exponent(Get(a, "peak"), Get(b, "peak"), 10), 1.05, "");
  }
  Line(out, "1M points: json -> json split / one plain nlohmann parse",
       Get("json_to_json/" + big, "seconds") / Get("parse/" + big, "seconds"), 0, "x");
  Line(out, "1M points: json -> glb split / one plain nlohmann parse",
       Get("json_to_glb/" + big, "seconds") / Get("parse/" + big, "seconds"), 0, "x");
  Line(out, "1M points: scene-file read alone / one plain nlohmann parse",
       Get("read/" + big, "seconds") / Get("parse/" + big, "seconds"), 0, "x");
  Line(out, "1M points: scene-file read, memory held / the record it fills",
       Get("read/" + big, "held_vs_record"), 0, "x");
  Line(out, "1M points: the same, beyond the file's text / the record",
       Get("read/" + big, "beyond_text_vs_record"), 0, "x");
  Line(out, "scene-file read: time exponent, 100k -> 1M points",
       Exponent(Get("read/" + small, "seconds"), Get("read/" + big, "seconds"), 10), 1.05, "");
  Line(out, "huesitos.fbx: fbx -> glb split / one assimp import",
       Get("real.glb", "seconds") / Get("real/assimp", "seconds"), 0, "x");
  for (const CostPair& pair : CostPairs()) {
    const std::string a = std::string(pair.name) + "/" + std::to_string(pair.small);
    const std::string b = std::string(pair.name) + "/" + std::to_string(pair.big);
    const std::string sizes = std::to_string(pair.small) + " -> " + std::to_string(pair.big);
    Line(out, std::string(pair.name) + ": time, " + sizes, Get(b, "seconds") / Get(a, "seconds"),
         11.0, "x");
    Line(out, std::string(pair.name) + ": peak memory, " + sizes, Get(b, "peak") / Get(a, "peak"),
         11.0, "x");
  }
  std::cout << out.str() << std::flush;
}

void Register() {
  for (size_t points : {size_t{20000}, kBigCharacter / 10, kBigCharacter}) {
    const std::string n = "/points:" + std::to_string(points);
    for (const char* route : {"glb_to_glb", "json_to_json", "json_to_glb"}) {
      benchmark::RegisterBenchmark(
          (std::string("Runner/") + route + n).c_str(),
          [route, points](benchmark::State& s) { Route(s, route, points); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("AssimpImport" + n).c_str(),
                                 [points](benchmark::State& s) { AssimpImport(s, points); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SceneRead" + n).c_str(),
                                 [points](benchmark::State& s) { SceneRead(s, points); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PlainJsonParse" + n).c_str(),
                                 [points](benchmark::State& s) { PlainParse(s, points); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* extension : {".glb", ".json"}) {
    benchmark::RegisterBenchmark((std::string("RealFile/huesitos_to") + extension).c_str(),
                                 [extension](benchmark::State& s) { RealRoute(s, extension); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("RealFile/assimp_import", RealImport)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  for (const CostPair& pair : CostPairs()) {
    for (size_t n : {pair.small, pair.big}) {
      benchmark::RegisterBenchmark(
          (std::string("Cost/") + pair.name + "/" + pair.unit + "s:" + std::to_string(n)).c_str(),
          [&pair, n](benchmark::State& s) { Cost(s, pair, n); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
