#include "ocr_recognizer.h"

#include "asset_bundle.h"

#include <re2/re2.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>

namespace cw {
namespace {

constexpr const char* ModelAsset = "packages/corvale_ocr/assets/eng.traineddata";
constexpr const char* DefaultLibrary = "libtesseract.so.5";
constexpr int LstmOnly = 1;

// The flat C interface of the engine, declared here so that the library is truly found at run
// time. The engine handle is opaque.
using TessCreate = void* (*)();
using TessInit5 = int (*)(void* handle, const char* data, int dataSize, const char* language, int mode,
                          char** configs, int configsSize, char** varsVec, char** varsValues,
                          std::size_t varsVecSize, int setOnlyNonDebugParams);
using TessSetVariable = int (*)(void* handle, const char* name, const char* value);
using TessSetImage = void (*)(void* handle, const unsigned char* data, int width, int height, int bytesPerPixel,
                              int bytesPerLine);
using TessSetSourceResolution = void (*)(void* handle, int ppi);
using TessGetUtf8Text = char* (*)(void* handle);
using TessGetTsvText = char* (*)(void* handle, int pageNumber);
using TessMeanTextConf = int (*)(void* handle);
using TessDeleteText = void (*)(const char* text);
using TessEnd = void (*)(void* handle);
using TessDelete = void (*)(void* handle);

struct EngineApi {
    TessCreate create;
    TessInit5 init5;
    TessSetVariable setVariable;
    TessSetImage setImage;
    TessSetSourceResolution setSourceResolution;
    TessGetUtf8Text getUtf8Text;
    TessGetTsvText getTsvText;
    TessMeanTextConf meanTextConf;
    TessDeleteText deleteText;
    TessEnd end;
    TessDelete destroy;
};

template <class Fn>
Fn entryPoint(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (!symbol) throw OcrError("The OCR engine in this app is incomplete.");
    return reinterpret_cast<Fn>(symbol);
}

// The worker is started with OMP_THREAD_LIMIT=1, but OpenMP reads it only when its runtime is
// loaded, and Qt may have loaded it already (through libb2): the runtime is also told to run
// parallel regions on the calling thread alone. One receipt per core beats several cores per
// receipt.
void runParallelRegionsOnThisThread(void* library) {
    using SetMaxActiveLevels = void (*)(int);
    if (void* symbol = dlsym(library, "omp_set_max_active_levels")) reinterpret_cast<SetMaxActiveLevels>(symbol)(0);
}

// The library stays open for the rest of the process: the engine keeps process-wide state that
// must not be unloaded under it.
EngineApi openEngine(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw OcrError("The OCR engine is missing from this app.");
    runParallelRegionsOnThisThread(handle);
    return EngineApi{
        entryPoint<TessCreate>(handle, "TessBaseAPICreate"),
        entryPoint<TessInit5>(handle, "TessBaseAPIInit5"),
        entryPoint<TessSetVariable>(handle, "TessBaseAPISetVariable"),
        entryPoint<TessSetImage>(handle, "TessBaseAPISetImage"),
        entryPoint<TessSetSourceResolution>(handle, "TessBaseAPISetSourceResolution"),
        entryPoint<TessGetUtf8Text>(handle, "TessBaseAPIGetUTF8Text"),
        entryPoint<TessGetTsvText>(handle, "TessBaseAPIGetTsvText"),
        entryPoint<TessMeanTextConf>(handle, "TessBaseAPIMeanTextConf"),
        entryPoint<TessDeleteText>(handle, "TessDeleteText"),
        entryPoint<TessEnd>(handle, "TessBaseAPIEnd"),
        entryPoint<TessDelete>(handle, "TessBaseAPIDelete"),
    };
}

constexpr std::size_t WordTableColumns = 12;
constexpr std::string_view WordLevel = "5";

// The fields of one row of the word table, split at tabs; none when it has not the right count.
std::optional<std::array<std::string_view, WordTableColumns>> rowFields(std::string_view row) {
    std::array<std::string_view, WordTableColumns> fields;
    for (std::size_t i = 0; i < WordTableColumns; ++i) {
        const std::size_t tab = i + 1 < WordTableColumns ? row.find('\t') : std::string_view::npos;
        if (i + 1 < WordTableColumns && tab == std::string_view::npos) return std::nullopt;
        fields[i] = row.substr(0, tab);
        if (tab != std::string_view::npos) row.remove_prefix(tab + 1);
    }
    if (!fields.back().empty() && fields.back().back() == '\r') fields.back().remove_suffix(1);
    return fields;
}

}  // namespace

std::vector<OcrLine> linesOfWordTable(std::string_view table) {
    std::vector<OcrLine> lines;
    std::tuple<std::string_view, std::string_view, std::string_view, std::string_view> current;
    double sum = 0;
    int words = 0;
    const auto close = [&] {
        if (words > 0) lines.back().confidence = sum / words;
        sum = 0;
        words = 0;
    };
    while (!table.empty()) {
        const std::size_t feed = table.find('\n');
        const std::string_view row = table.substr(0, feed);
        table.remove_prefix(feed == std::string_view::npos ? table.size() : feed + 1);
        const auto fields = rowFields(row);
        if (!fields || (*fields)[0] != WordLevel || (*fields)[11].find_first_not_of(' ') == std::string_view::npos)
            continue;
        const std::string_view confidenceText = (*fields)[10];
        double confidence = 0;
        const auto [end, error] =
            std::from_chars(confidenceText.data(), confidenceText.data() + confidenceText.size(), confidence);
        if (error != std::errc() || confidence < 0) continue;
        const auto line = std::tie((*fields)[1], (*fields)[2], (*fields)[3], (*fields)[4]);
        if (lines.empty() || line != current) {
            close();
            current = line;
            lines.push_back({});
        } else {
            lines.back().text += ' ';
        }
        lines.back().text += (*fields)[11];
        sum += std::min(confidence, 100.0);
        ++words;
    }
    close();
    return lines;
}

std::string ocrPageReply(const OcrPageText& page) {
    WorkerMessageWriter reply(WorkerReplyOutcome::done);
    reply.real(page.confidence).text(page.text).number(std::uint32_t(page.lines.size()));
    for (const OcrLine& line : page.lines) reply.text(line.text).real(line.confidence);
    return reply.message();
}

std::optional<OcrPageText> ocrPageFromReply(WorkerMessageReader& fields) {
    const auto confidence = fields.real();
    const auto text = fields.text();
    const auto count = fields.number();
    if (!confidence || !text || !count) return std::nullopt;
    OcrPageText page{std::string(*text), std::clamp(*confidence, 0.0, 100.0), {}};
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto line = fields.text();
        const auto lineConfidence = fields.real();
        if (!line || !lineConfidence) return std::nullopt;
        page.lines.push_back({std::string(*line), std::clamp(*lineConfidence, 0.0, 100.0)});
    }
    return page;
}

// A started engine with its model; ended and deleted with the recognizer, or when starting it
// failed half way.
struct OcrRecognizer::Engine {
    EngineApi api;
    void* handle = nullptr;
    bool resolutionSet = false;

    ~Engine() {
        if (!handle) return;
        api.end(handle);
        api.destroy(handle);
    }
};

std::string locateEngineLibrary(const char* configured, const std::filesystem::path& programFolder) {
    if (configured && *configured) return configured;

    static const RE2 LibraryName(R"((lib)?tesseract[-\d]*\.so(\.\d+)*)");
    std::error_code error;
    for (std::filesystem::directory_iterator it(programFolder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::error_code statError;
        if (it->is_regular_file(statError) && RE2::FullMatch(name, LibraryName)) return it->path().string();
    }
    return DefaultLibrary;
}

std::string locateEngineLibrary() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    return locateEngineLibrary(std::getenv("CV_TESSERACT_LIB"), error ? std::filesystem::path() : program.parent_path());
}

OcrRecognizer::OcrRecognizer(std::string library) : library_(std::move(library)) {}

OcrRecognizer::~OcrRecognizer() = default;

void OcrRecognizer::start() {
    if (engine_) return;
    auto engine = std::make_unique<Engine>();
    engine->api = openEngine(library_);
    engine->handle = engine->api.create();
    if (!engine->handle) throw OcrError("The OCR engine could not start.");
    const std::optional<std::string> model = readAsset(ModelAsset);
    if (!model) throw OcrError("The OCR model is missing from this app.");
    if (engine->api.init5(engine->handle, model->data(), static_cast<int>(model->size()), "eng", LstmOnly,
                          nullptr, 0, nullptr, nullptr, 0, 0) != 0)
        throw OcrError("The OCR model could not be loaded.");
    engine->api.setVariable(engine->handle, "debug_file", "/dev/null");
    engine_ = std::move(engine);
}

OcrPageText OcrRecognizer::recognize(const OcrJob& job) {
    const GrayImage image = prepareOcrImage(job);
    // The engine keeps a resolution it was told until told another, and one never told estimates
    // its own: a picture without one gets an engine that was never told, so that what it reads
    // does not depend on the pages read before it.
    if (engine_ && engine_->resolutionSet && image.resolution <= 0) engine_.reset();
    start();
    const EngineApi& api = engine_->api;
    void* handle = engine_->handle;
    api.setImage(handle, reinterpret_cast<const unsigned char*>(image.pixels.constData()), image.width,
                 image.height, 1, image.width);
    if (image.resolution > 0) {
        api.setSourceResolution(handle, image.resolution);
        engine_->resolutionSet = true;
    }

    const std::unique_ptr<char, TessDeleteText> text(api.getUtf8Text(handle), api.deleteText);
    if (!text) throw OcrError("The image could not be read.");
    OcrPageText page{std::string(text.get()), 0};
    const int confidence = api.meanTextConf(handle);
    page.confidence = confidence < 0 ? 0.0 : confidence;
    // Read from the recognition just made: no second pass over the picture.
    if (const std::unique_ptr<char, TessDeleteText> table(api.getTsvText(handle, 0), api.deleteText); table)
        page.lines = linesOfWordTable(table.get());
    return page;
}

}  // namespace cw
