// Loading a large document: about 20 MB of object records, plain and as a compressed
// body. Targets: plain loading at 300 MB/s or more with peak memory within 3 times the
// file size; plain line reading at 200 MB/s or more; the whole load of the compressed
// document within 1.0 times `bzip2 -dc` of the same body on two cores and 1.3 times on one.
// With PELMORA_BENCH_COMPRESSED_ONLY set, only the whole compressed load against the
// `bzip2` program is timed (bench/compressed_load.sh runs it on two cores and on one); with
// PELMORA_BENCH_LOAD_LOOP=auto or =serial, ten compressed loads one way print the wall and
// CPU time of decoding, parsing and freeing (for profiles); with PELMORA_BENCH_PLAIN_ONLY
// set, only the plain load's figures are printed.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "support/Messages.h"

namespace {

using namespace pel;

constexpr size_t kTargetBytes = 20u << 20;

void Line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}
void Int(std::string& out, long long v) { Line(out, std::to_string(v)); }

void Common(std::string& out, std::initializer_list<std::pair<long long, long long>> points, int color, int fill,
            int style) {
  Line(out, "POINTS");
  Int(out, static_cast<long long>(points.size()));
  for (auto [x, y] : points) {
    Int(out, x);
    Int(out, y);
  }
  Line(out, "PEN");
  Int(out, 1 + color % 5);
  Int(out, color);
  Line(out, "BRUSH");
  Int(out, fill);
  Int(out, style);
}

void Trailer(std::string& out, const char* tag, int layer) {
  Line(out, "VER-2");
  Line(out, "N");
  Int(out, layer);
  Line(out, "N");
  out += "[/";
  out += tag;
  out += "]\r\n";
}

void Layout(std::string& out) {
  for (const char* l : {"MARGENES", "1", "7", "20", "25.7", "FIRMAS", "22", "23.4", "26", "25.4", "22", "25.5", "26",
                        "27.5", "FIRMA3", "22", "27.6", "26", "29.6", "EXPR", "", "", "", ""})
    Line(out, l);
}

// A report-like document: grids of lines, boxes and polygons, 400 objects a sheet.
const std::string& Body() {
  static const std::string body = [] {
    std::string out;
    out.reserve(kTargetBytes + (1 << 20));
    for (const char* l : {"[HEADER]", "COPYRIGHT:Laboratorio de ensayos [5]", "<informe><lote>L-1</lote></informe>",
                          "[/HEADER]", "[TAM]", "21", "29.7", "[S&R]", "#CLIENTE#", "Obras del Norte", "[/S&R]",
                          "[GRID]", "1", "1", "[OBJECTS]"})
      Line(out, l);
    Layout(out);
    unsigned seed = 12345;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<long long>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; out.size() < kTargetBytes; ++i) {
      if (i > 0 && i % 400 == 0) {
        Line(out, "[NEWPAG]");
        Layout(out);
      }
      const long long x = 10000 + next(190000), y = 70000 + next(187000);
      switch (i % 3) {
        case 0:
          Line(out, "[LINEA]");
          Common(out, {{x, y}, {x + next(20000), y}}, static_cast<int>(next(16777216)), 0, 1);
          Int(out, next(2));
          Trailer(out, "LINEA", 0);
          break;
        case 1:
          Line(out, "[RECTANGULO]");
          Common(out, {{x, y}, {x + 5000 + next(30000), y + 2500}}, 0, 15790320, static_cast<int>(next(2)));
          Trailer(out, "RECTANGULO", static_cast<int>(next(3)));
          break;
        default:
          Line(out, "[POLIGONO]");
          Common(out, {{x, y}, {x + 4000, y + next(3000)}, {x + 2000, y + 6000}, {x - 1000, y + 3000}},
                 static_cast<int>(next(65536)), 65535, static_cast<int>(next(2)));
          Trailer(out, "POLIGONO", 0);
          break;
      }
    }
    for (const char* l : {"[/OBJECTS]", "[MUECHECKSUM]", ""}) Line(out, l);
    return out;
  }();
  return body;
}

const std::string& CompressedFile() {
  static const std::string file = [] {
    TStream s(Body());
    CompressStream(s);
    return s.Bytes();
  }();
  return file;
}

// The bzip2 stream inside the compressed file (after the marker and length lines).
std::string_view Bzip2Part() {
  const std::string& f = CompressedFile();
  const size_t first = f.find("\r\n");
  const size_t second = f.find("\r\n", first + 2);
  return std::string_view(f).substr(second + 2);
}

void Bzip2Alone(std::string& out) {
  const std::string_view in = Bzip2Part();
  unsigned len = static_cast<unsigned>(out.size());
  const int rc = BZ2_bzBuffToBuffDecompress(out.data(), &len, const_cast<char*>(in.data()),
                                            static_cast<unsigned>(in.size()), 0, 0);
  if (rc != BZ_OK || len != Body().size()) std::fprintf(stderr, "bzip2 failed: %d\n", rc);
}

void LoadCompressed(InflatePath path = InflatePath::Automatic) {
  TStream s(CompressedFile());
  DecompressStream(s, path);
  TGPagina doc;
  doc.LoadFromStream(s);
  benchmark::DoNotOptimize(doc.SheetCount());
}

void BM_ReadLinesPlain(benchmark::State& state) {
  TStream s(Body());
  size_t lines = 0;
  for (auto _ : state) {
    s.SetPosition(0);
    while (!AtEndOfStream(s)) {
      benchmark::DoNotOptimize(ReadLine(s));
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
  state.counters["lines"] = static_cast<double>(lines / std::max<size_t>(1, state.iterations()));
}
BENCHMARK(BM_ReadLinesPlain)->Unit(benchmark::kMillisecond);

void BM_LoadPlain(benchmark::State& state) {
  for (auto _ : state) {
    // The copy of the bytes stands for reading the file, which this does not measure.
    state.PauseTiming();
    TStream s(Body());
    state.ResumeTiming();
    TGPagina doc;
    doc.LoadFromStream(s);
    benchmark::DoNotOptimize(doc.SheetCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);

void BM_Bzip2Alone(benchmark::State& state) {
  std::string out(Body().size(), '\0');
  for (auto _ : state) Bzip2Alone(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_Bzip2Alone)->Unit(benchmark::kMillisecond);

void BM_DecompressStream(benchmark::State& state) {
  for (auto _ : state) {
    TStream s(CompressedFile());
    DecompressStream(s);
    benchmark::DoNotOptimize(s.Size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_DecompressStream)->Unit(benchmark::kMillisecond);

void BM_LoadCompressed(benchmark::State& state) {
  for (auto _ : state) LoadCompressed();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond);

// CPU time of this thread: the machine is shared, and wall time would mostly measure the
// other processes.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F>
double BestSeconds(F&& f, int runs) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const double t0 = ThreadSeconds();
    f();
    best = std::min(best, ThreadSeconds() - t0);
  }
  return best;
}

// Resident memory of the process in bytes: now, or its peak since the last ResetPeak.
long long StatusBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::atoll(line + n);
  std::fclose(f);
  return kb * 1024;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Figures of plain loads, each taken in its own fresh process.
struct PlainFigures {
  std::vector<double> parse;
  std::vector<double> parseAndFree;
  size_t objects = 0;
  double peakBytes = -1;
  // Messages shown while loading (none are expected).
  size_t messages = 0;
};

// The message service of the run.
RecordingMessages* gMessages = nullptr;

// One plain load timed in this thread's CPU time: parsing, then parsing and freeing.
PlainFigures PlainLoadOnce() {
  PlainFigures f;
  TStream s(Body());
  const double t0 = ThreadSeconds();
  auto doc = std::make_unique<TGPagina>();
  doc->LoadFromStream(s);
  const double t1 = ThreadSeconds();
  for (int k = 0; k < doc->SheetCount(); ++k) f.objects += static_cast<size_t>(doc->Sheet(k)->ObjectCount());
  doc.reset();
  const double t2 = ThreadSeconds();
  f.parse.push_back(t1 - t0);
  f.parseAndFree.push_back(t2 - t0);
  f.messages = gMessages ? gMessages->entries.size() : 0;
  return f;
}

// What loading the plain document takes at its peak beyond what the process held before:
// the file's bytes in memory (read as loading reads them) and everything built from them.
PlainFigures PeakWhileLoading() {
  PlainFigures g;
  const long long before = StatusBytes("VmRSS:");
  // Writing 5 there starts the peak afresh (Linux); without it the figure would be the
  // process's earlier peak.
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  {
    TStream s{std::string(Body())};
    TGPagina doc;
    doc.LoadFromStream(s);
    const long long peak = StatusBytes("VmHWM:");
    if (before >= 0 && peak >= 0) g.peakBytes = static_cast<double>(peak - before);
  }
  return g;
}

// CPU time of the whole process (all threads).
double ProcessSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs `measure` in a child process forked now and returns its figures (all -1 / empty
// when the child fails). The child starts with this process's memory as it is, so this is
// called before this process loads any document.
PlainFigures InFreshProcess(PlainFigures (*measure)()) {
  int fds[2];
  PlainFigures out;
  out.parse = {-1};
  out.parseAndFree = {-1};
  if (pipe(fds) != 0) return out;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const PlainFigures f = measure();
    const double values[5] = {f.parse.empty() ? -1 : f.parse[0], f.parseAndFree.empty() ? -1 : f.parseAndFree[0],
                              static_cast<double>(f.objects), f.peakBytes, static_cast<double>(f.messages)};
    const bool ok = write(fds[1], values, sizeof values) == static_cast<ssize_t>(sizeof values);
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  double values[5] = {-1, -1, 0, -1, 0};
  const bool got = pid > 0 && read(fds[0], values, sizeof values) == static_cast<ssize_t>(sizeof values);
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (!got) return out;
  out.parse = {values[0]};
  out.parseAndFree = {values[1]};
  out.objects = static_cast<size_t>(values[2]);
  out.peakBytes = values[3];
  out.messages = static_cast<size_t>(values[4]);
  return out;
}

double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
  double wall = -1;
  double cpu = -1;  // user + system, every thread
};

// Waits for the child `pid` forked at wall time `t0`: its wall time to exit and the CPU
// time of all its threads; negative figures when it failed or could not run.
Timing Waited(pid_t pid, double t0) {
  Timing t;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return t;
  }
  t.wall = WallSeconds() - t0;
  t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return t;
}

// `bzip2 -dc path > /dev/null`; negative figures when it could not run.
Timing Bzip2Program(const char* path) {
  const double t0 = WallSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, 1);
    execlp("bzip2", "bzip2", "-dc", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  return Waited(pid, t0);
}

// `f` in a child process, as a viewer loads a document in a process of its own: the heap
// the child starts from is given back to the system first, so no run finds pages an
// earlier run has already touched (in-process runs did: whichever load came first after a
// decode paid for faulting the heap in again, some 0.3 s of CPU here, and alternating the
// order then decided which figure took the cost). Wall time from fork to exit; CPU time of
// every thread of the child.
template <typename F>
Timing InChild(F&& f) {
  malloc_trim(0);
  const double t0 = WallSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    f();
    _exit(0);
  }
  return Waited(pid, t0);
}


struct Series {
  std::vector<double> wall, cpu;
  void Add(const Timing& t) {
    wall.push_back(t.wall);
    cpu.push_back(t.cpu);
  }
};

// The whole compressed load (decoding threads and parsing; the document is not freed, as
// `vxg` keeps it until exit) against the bzip2 program decompressing the same body, each
// in a process of its own: wall time, since the decoding threads must count, in
// interleaved runs so that the load of a shared machine falls on all alike, medians; and
// CPU time of all threads, which a busy machine disturbs less.
void CompressedAgainstBzip2Program() {
  char path[] = "/tmp/pelmora-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const std::string_view part = Bzip2Part();
  const bool written = write(fd, part.data(), part.size()) == static_cast<ssize_t>(part.size());
  close(fd);
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
  double before[3] = {0, 0, 0};
  getloadavg(before, 3);
  Series program, load, serial, unwrap, unwrapSerial;
  bool ran = written;
  for (int i = 0; ran && i < 7; ++i) {
    for (const InflatePath path : {InflatePath::Automatic, InflatePath::Serial}) {
      const Timing t = InChild([path] {
        TStream s(CompressedFile());
        DecompressStream(s, path);
      });
      (path == InflatePath::Serial ? unwrapSerial : unwrap).Add(t);
    }
    const Timing p = Bzip2Program(path);
    program.Add(p);
    for (int j = 0; j < 2; ++j) {
      const bool parallel = (i + j) % 2 == 0;
      const Timing t = InChild([parallel] {
        TStream s(CompressedFile());
        DecompressStream(s, parallel ? InflatePath::Automatic : InflatePath::Serial);
        auto* doc = new TGPagina;  // kept, as `vxg` keeps it
        doc->LoadFromStream(s);
        benchmark::DoNotOptimize(doc->SheetCount());
      });
      (parallel ? load : serial).Add(t);
    }
    ran = p.wall >= 0 && *std::min_element(load.wall.begin(), load.wall.end()) >= 0 &&
          *std::min_element(serial.wall.begin(), serial.wall.end()) >= 0;
  }
  unlink(path);
  if (!ran) {
    std::printf("bzip2 program could not be run\n");
    return;
  }
  double avg[3] = {0, 0, 0};
  getloadavg(avg, 3);
  const double pw = Median(program.wall), pc = Median(program.cpu);
  std::printf("\ncompressed body %.1f MB -> %.1f MB, %d core(s) allowed, load average %.2f before, %.2f %.2f %.2f after\n",
              static_cast<double>(part.size()) / 1e6, static_cast<double>(Body().size()) / 1e6, cores, before[0],
              avg[0], avg[1], avg[2]);
  std::printf("medians of 7, interleaved        wall     ratio    CPU      ratio\n");
  const auto row = [&](const char* name, const Series& s) {
    const double w = Median(s.wall), c = Median(s.cpu);
    std::printf("%-32s %6.3f s  %5.2f  %6.3f s  %5.2f\n", name, w, w / pw, c, c / pc);
  };
  row("bzip2 -dc of the body", program);
  row("compressed load, whole", load);
  row("compressed load, serial decoding", serial);
  row("decoding alone", unwrap);
  row("decoding alone, serial", unwrapSerial);
  std::printf("target for the whole load: wall ratio <= 1.0 on 2 cores, <= 1.3 on 1\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Loading reports damaged records through the message service; none are expected here.
  pel::RecordingMessages quiet;
  pel::SetMessageService(&quiet);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // For profiles (perf): only whole compressed loads, one way, repeated.
  if (const char* way = std::getenv("PELMORA_BENCH_LOAD_LOOP")) {
    const bool serial = std::strcmp(way, "serial") == 0;
    for (int i = 0; i < 10; ++i) {
      const double w0 = WallSeconds(), c0 = ProcessSeconds();
      TStream s(CompressedFile());
      DecompressStream(s, serial ? InflatePath::Serial : InflatePath::Automatic);
      const double w1 = WallSeconds(), c1 = ProcessSeconds();
      auto doc = std::make_unique<TGPagina>();
      doc->LoadFromStream(s);
      const double w2 = WallSeconds(), c2 = ProcessSeconds();
      size_t objects = 0;
      for (int k = 0; k < doc->SheetCount(); ++k) objects += static_cast<size_t>(doc->Sheet(k)->ObjectCount());
      doc.reset();
      s.Clear();
      const double w3 = WallSeconds(), c3 = ProcessSeconds();
      std::printf("%s decode %.3f wall %.3f cpu, parse %.3f wall %.3f cpu, free %.3f wall %.3f cpu, %zu objects\n",
                  way, w1 - w0, c1 - c0, w2 - w1, c2 - c1, w3 - w2, c3 - c2, objects);
    }
    return 0;
  }
  if (std::getenv("PELMORA_BENCH_COMPRESSED_ONLY")) {
    CompressedAgainstBzip2Program();
    return 0;
  }
  const bool plainOnly = std::getenv("PELMORA_BENCH_PLAIN_ONLY") != nullptr;

  // Parsing alone (the bytes are already in memory, as after reading the file), and parsing
  // with freeing the document again, each time in a process that has loaded nothing yet
  // (a child forked before any load): memory that an earlier load freed and the allocator
  // kept would hide the cost of touching new pages.
  const double mb = static_cast<double>(Body().size()) / 1e6;
  gMessages = &quiet;
  PlainFigures plain;
  for (int i = 0; i < 7; ++i) {
    const PlainFigures run = InFreshProcess(&PlainLoadOnce);
    plain.parse.push_back(run.parse.at(0));
    plain.parseAndFree.push_back(run.parseAndFree.at(0));
    plain.objects = run.objects;
    plain.messages += run.messages;
  }
  const PlainFigures peak = InFreshProcess(&PeakWhileLoading);
  std::printf("\nbody %.1f MB, plain load: %zu objects, messages while loading: %zu\n", mb, plain.objects,
              plain.messages);
  std::printf("plain load (parse only)   %7.3f s CPU median of 7 (best %.3f), %.1f MB/s (target >= 300)\n",
              Median(plain.parse), *std::min_element(plain.parse.begin(), plain.parse.end()),
              mb / Median(plain.parse));
  std::printf("plain load and free       %7.3f s CPU median of 7, %.1f MB/s\n", Median(plain.parseAndFree),
              mb / Median(plain.parseAndFree));
  std::printf("plain load peak memory    %7.1f MB over what was there before, %.2f times the file (target <= 3)\n",
              peak.peakBytes / 1e6, peak.peakBytes / static_cast<double>(Body().size()));
  if (plainOnly) return 0;

  // Side by side in the same run, best of five, for the targets. Decompressing a body means
  // producing it in memory that did not hold it before, as loading does; the figure with a
  // reused, already touched buffer is shown too.
  std::string reused(Body().size(), '\0');
  const double bzipReused = BestSeconds([&] { Bzip2Alone(reused); }, 5);
  const double bzip = BestSeconds([] {
    std::string fresh(Body().size(), '\0');
    Bzip2Alone(fresh);
  }, 5);
  // This thread's CPU time, so the serial decoder: the threads of the parallel one are
  // timed in wall time below.
  const double unwrap = BestSeconds([] {
    TStream s(CompressedFile());
    DecompressStream(s, InflatePath::Serial);
  }, 5);
  const double load = BestSeconds([] { LoadCompressed(InflatePath::Serial); }, 5);
  const double lines = BestSeconds([] {
    TStream s(Body());
    while (!AtEndOfStream(s)) benchmark::DoNotOptimize(ReadLine(s));
  }, 5);
  std::printf("\ncompressed %.1f MB\n", static_cast<double>(CompressedFile().size()) / 1e6);
  std::printf("plain line reading        %7.1f MB/s (target >= 200)\n", mb / lines);
  std::printf("bzip2 alone, reused out   %7.3f s\n", bzipReused);
  std::printf("bzip2 alone               %7.3f s\n", bzip);
  std::printf("DecompressStream, serial  %7.3f s  ratio %.2f\n", unwrap, unwrap / bzip);
  std::printf("compressed load, serial   %7.3f s  ratio %.2f\n", load, load / bzip);
  CompressedAgainstBzip2Program();
  // Last: these loads leave freed memory in the process.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
