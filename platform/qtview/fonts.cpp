// Fonts and text extents: the font configuration the programs run with, the fonts made for the
// controls, and the extents of texts measured, kept from one start of a program to the next.
#include "platform/qtview/qtview.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "platform/qtview/internal.h"

namespace qtview {

using namespace forms;
using namespace detail;

// A form asks for the same few fonts for each of its controls: each is made once and shared,
// while the application lives (the App forgets them before the window system goes).
std::map<std::tuple<std::string, int, bool>, QFont>& detail::MadeFonts() {
  static auto* made = new std::map<std::tuple<std::string, int, bool>, QFont>;
  return *made;
}

QFont detail::MakeFont(const std::string& name, double points, bool bold) {
  const int pixels = std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0)));
  auto& made = MadeFonts();
  auto key = std::make_tuple(name, pixels, bold);
  if (auto it = made.find(key); it != made.end()) return it->second;
  QFont f;
  QStringList fams;
  if (!name.empty()) fams << Q(name);
  fams << kDefaultFace;
  f.setFamilies(fams);
  f.setPixelSize(pixels);
  f.setBold(bold);
  if (made.size() > 1000) made.clear();
  made.emplace(std::move(key), f);
  return f;
}

// Every text is drawn in the packaged face (kDefaultFace), which holds every character of code
// page 950, or in a face a form names and the machine has; nothing depends on the desktop's
// family aliases or the rules of other faces. The system's configuration is some fifty files,
// and fontconfig reads its whole template folder beside them: a quarter of a program's start.
// The programs give fontconfig this one instead. It lists only those faces (the forms name
// "新細明體", "PMingLiU" and "Arial"): Qt looks at every face listed when it first lays out a text.
const char* const kFontConfiguration = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <selectfont>
    <rejectfont><pattern></pattern></rejectfont>
    <acceptfont>
      <pattern><patelt name="family"><string>WenQuanYi Micro Hei</string></patelt></pattern>
      <pattern><patelt name="family"><string>WenQuanYi Micro Hei Mono</string></patelt></pattern>
      <pattern><patelt name="family"><string>新細明體</string></patelt></pattern>
      <pattern><patelt name="family"><string>PMingLiU</string></patelt></pattern>
      <pattern><patelt name="family"><string>Arial</string></patelt></pattern>
    </acceptfont>
  </selectfont>
  <match target="pattern">
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
    <edit name="lcdfilter" mode="append"><const>lcddefault</const></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
  </match>
  <match target="font">
    <test name="family"><string>WenQuanYi Micro Hei</string></test>
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintnone</const></edit>
  </match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
  <match target="font">
    <test name="slant"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name><matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
  <alias><family>sans-serif</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias><family>serif</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>WenQuanYi Micro Hei Mono</family></prefer></alias>
</fontconfig>
)";

// The file of kept extents: "dyelab extents 1", the world's length and text, the number of
// entries, then each as its key's length, its key, its width and its height (all 32-bit,
// little-endian as the machine writes them). Written to a file beside it and renamed over it,
// so that a program reading it meanwhile reads the old file or the new one whole.
namespace {
constexpr char kExtentsMagic[] = "dyelab extents 1\n";
void PutU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
bool TakeU32(std::string_view& in, uint32_t& v) {
  if (in.size() < sizeof v) return false;
  std::memcpy(&v, in.data(), sizeof v);
  in.remove_prefix(sizeof v);
  return true;
}
}  // namespace

bool SaveExtents(const std::string& file, const std::string& world,
                 const std::unordered_map<std::string, forms::Extent>& extents) {
  std::string out = kExtentsMagic;
  PutU32(out, static_cast<uint32_t>(world.size()));
  out += world;
  PutU32(out, static_cast<uint32_t>(extents.size()));
  for (const auto& [key, e] : extents) {
    PutU32(out, static_cast<uint32_t>(key.size()));
    out += key;
    PutU32(out, static_cast<uint32_t>(e.width));
    PutU32(out, static_cast<uint32_t>(e.height));
  }
  std::error_code ec;
  const std::filesystem::path path(file);
  std::filesystem::create_directories(path.parent_path(), ec);
  const std::string scratch = file + "." + std::to_string(::getpid());
  FILE* f = std::fopen(scratch.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written || std::rename(scratch.c_str(), file.c_str()) != 0) {
    std::remove(scratch.c_str());
    return false;
  }
  return true;
}

bool LoadExtents(const std::string& file, const std::string& world,
                 std::unordered_map<std::string, forms::Extent>& extents) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  std::string_view in(bytes);
  const std::string_view magic(kExtentsMagic);
  uint32_t n = 0;
  if (in.substr(0, magic.size()) != magic) return false;
  in.remove_prefix(magic.size());
  if (!TakeU32(in, n) || in.substr(0, n) != world || n != world.size()) return false;
  in.remove_prefix(n);
  // Taken whole or not at all: a file cut short or not of this form adds nothing.
  uint32_t count = 0;
  if (!TakeU32(in, count)) return false;
  std::unordered_map<std::string, forms::Extent> read;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t w = 0, h = 0;
    if (!TakeU32(in, n) || in.size() < n) return false;
    std::string key(in.substr(0, n));
    in.remove_prefix(n);
    if (!TakeU32(in, w) || !TakeU32(in, h)) return false;
    read[std::move(key)] = {static_cast<int>(w), static_cast<int>(h)};
  }
  if (!in.empty()) return false;
  for (auto& [key, e] : read) extents.emplace(key, e);
  return true;
}

namespace {

bool g_ownFonts = false;   // our font configuration is fontconfig's (UseOwnFontConfiguration)

// Makes kFontConfiguration fontconfig's own before Qt first asks it for fonts: before the
// application is made, while no font of an earlier one is in use (Qt lets go of fontconfig's
// configuration with its application, and a later application would load the system's). A
// configuration named with FONTCONFIG_FILE is left to fontconfig; when ours cannot be made, the
// system's is used.
}  // namespace

void detail::UseOwnFontConfiguration() {
  if (std::getenv("FONTCONFIG_FILE")) return;
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  // Once current, fontconfig holds the configuration for the rest of the program.
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfiguration), FcTrue) ||
      !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return;
  }
  g_ownFonts = true;
}

namespace {

// What the extents measured by a program depend on besides the font, size and text: this
// program's build, Qt, the platform and screen, and the files of the faces fontconfig offers
// (the few ours accepts). Empty where that cannot be told (a configuration not ours).
std::string ExtentsWorld() {
  if (!g_ownFonts || !QGuiApplication::instance()) return "";
  std::string w = "measure 1\n";
  struct stat st;
  if (::stat("/proc/self/exe", &st) != 0) return "";
  w += "exe " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  w += std::string("qt ") + qVersion() + " " + QGuiApplication::platformName().toStdString() + "\n";
  if (const QScreen* s = QGuiApplication::primaryScreen())
    w += "screen " + std::to_string(s->logicalDotsPerInchX()) + " " + std::to_string(s->logicalDotsPerInchY()) + " " +
         std::to_string(s->devicePixelRatio()) + "\n";
  std::vector<std::string> faces;
  if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetSystem)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      const char* f = reinterpret_cast<const char*>(file);
      if (::stat(f, &st) != 0) return "";
      faces.push_back(std::string("face ") + f + " " + std::to_string(st.st_size) + " " +
                      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n");
    }
  }
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  for (const auto& f : faces) w += f;
  return w;
}

// The program's kept extents, in the user's cache folder: one file a program.
std::string ExtentsFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (folder.isEmpty()) return "";
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  const char* slash = std::strrchr(exe, '/');
  return folder.toStdString() + "/dyelab/extents-" + (slash ? slash + 1 : exe) + ".bin";
}

// The extents measured in the program's earlier runs: a text is measured once per build and
// machine, not at every start (a form's arrangement measures some hundred captions, and each
// first measurement shapes the text and loads its glyphs).
struct KeptExtents {
  std::unordered_map<std::string, Extent> map;
  bool loaded = false;
  size_t inFile = 0;   // entries the file holds
  std::string world, file;
  void Load() {
    if (loaded) return;
    loaded = true;
    world = ExtentsWorld();
    if (world.empty()) return;
    file = ExtentsFile();
    if (!file.empty() && LoadExtents(file, world, map)) inFile = map.size();
  }
  void SaveIfNew() {
    if (world.empty() || file.empty() || map.size() == inFile) return;
    if (SaveExtents(file, world, map)) inFile = map.size();
  }
};
KeptExtents& Kept() {
  static KeptExtents k;
  return k;
}

}  // namespace

std::string KeptExtentsWorld() { return ExtentsWorld(); }

void detail::SaveKeptExtents() { Kept().SaveIfNew(); }

Extent QtApp::TextExtent(std::string_view fontName, double points, bool bold, std::string_view text) const {
  // Arranging a form measures the same few texts many times: keep what was measured. The key
  // holds the size as its bytes (formatting it as text cost more than the look-up).
  KeptExtents& kept = Kept();
  kept.Load();
  auto& cache = kept.map;
  std::string key;
  key.reserve(fontName.size() + text.size() + sizeof points + 3);
  key.append(fontName).append(1, '\x01').append(reinterpret_cast<const char*>(&points), sizeof points);
  key.append(1, bold ? 'b' : 'n').append(1, '\x01').append(text);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() > 20000) cache.clear();
  Extent& e = cache[key];
  e = Measure(fontName, points, bold, text);
  return e;
}

Extent QtApp::Measure(std::string_view fontName, double points, bool bold, std::string_view text) const {
  QFontMetrics fm(MakeFont(std::string(fontName), points, bold));
  QSize sz = fm.size(0, Q(text));
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  int h = std::max(sz.height(), fm.height() * lines);
  return {sz.width() * kTwipsPerPixel, h * kTwipsPerPixel};
}

}  // namespace qtview
