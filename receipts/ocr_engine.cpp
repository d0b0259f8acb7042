#include "ocr_engine.h"

#include "asset_bundle.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <re2/re2.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <thread>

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

// OpenMP reads OMP_THREAD_LIMIT only when its runtime is loaded, and Qt may have loaded it
// already (through libb2), so the job's thread also tells the runtime to run parallel regions
// on itself alone. The engine otherwise starts four threads per step on a busy machine.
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
        entryPoint<TessMeanTextConf>(handle, "TessBaseAPIMeanTextConf"),
        entryPoint<TessDeleteText>(handle, "TessDeleteText"),
        entryPoint<TessEnd>(handle, "TessBaseAPIEnd"),
        entryPoint<TessDelete>(handle, "TessBaseAPIDelete"),
    };
}

// Ends and deletes the engine on every way out of a job.
struct EngineHandle {
    const EngineApi& api;
    void* handle;
    ~EngineHandle() {
        api.end(handle);
        api.destroy(handle);
    }
};

OcrPageText recognizeJob(const std::string& model, const OcrJob& job, const std::string& library) {
    const GrayImage image = prepareOcrImage(job);
    const EngineApi api = openEngine(library);

    void* handle = api.create();
    if (!handle) throw OcrError("The OCR engine could not start.");
    const EngineHandle engine{api, handle};

    if (api.init5(handle, model.data(), static_cast<int>(model.size()), "eng", LstmOnly, nullptr, 0, nullptr,
                  nullptr, 0, 0) != 0) {
        throw OcrError("The OCR model could not be loaded.");
    }
    api.setVariable(handle, "debug_file", "/dev/null");
    api.setImage(handle, reinterpret_cast<const unsigned char*>(image.pixels.constData()), image.width, image.height,
                 1, image.width);
    if (image.resolution > 0) api.setSourceResolution(handle, image.resolution);

    const std::unique_ptr<char, TessDeleteText> text(api.getUtf8Text(handle), api.deleteText);
    if (!text) throw OcrError("The image could not be read.");
    OcrPageText page{std::string(text.get()), 0};
    const int confidence = api.meanTextConf(handle);
    page.confidence = confidence < 0 ? 0.0 : confidence;
    return page;
}

// Read on the caller's thread only; kept until the process ends. A missing asset keeps nothing,
// so a later call tries again.
std::shared_ptr<const std::string> loadOcrModel() {
    static std::shared_ptr<const std::string> model;
    if (!model) {
        std::optional<std::string> bytes = readAsset(ModelAsset);
        if (!bytes) throw OcrError("The OCR model is missing from this app.");
        model = std::make_shared<const std::string>(std::move(*bytes));
    }
    return model;
}

// OpenMP reads the limit when the engine's library is loaded; without it every job would start
// a thread per core.
void limitEngineThreads() {
    static const bool limited = setenv("OMP_THREAD_LIMIT", "1", 1) == 0;
    (void)limited;
}

QCoro::Task<OcrPageText> recognizeOnFreshThread(std::shared_ptr<const std::string> model, OcrJob job,
                                                std::string library) {
    QPromise<OcrPageText> promise;
    const QFuture<OcrPageText> result = promise.future();
    promise.start();
    const std::jthread worker([promise = std::move(promise), model, job = std::move(job), library]() mutable {
        try {
            promise.addResult(recognizeJob(*model, job, library));
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    });
    co_return co_await result;
}

}  // namespace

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

QCoro::Task<std::vector<OcrPageText>> OcrEngine::readJobs(std::vector<OcrJob> jobs, Progress progress) {
    const std::shared_ptr<const std::string> model = loadOcrModel();
    const std::string library = locateEngineLibrary();
    limitEngineThreads();

    std::vector<OcrPageText> pages;
    pages.reserve(jobs.size());
    for (OcrJob& job : jobs) {
        // Held in a named value: GCC 12 may destroy temporaries of a co_await expression twice.
        QCoro::Task<OcrPageText> recognition = recognizeOnFreshThread(model, std::move(job), library);
        pages.push_back(co_await std::move(recognition));
        if (progress) progress(static_cast<int>(pages.size()), static_cast<int>(jobs.size()));
    }
    co_return pages;
}

ReceiptReading combineOcrPages(const std::vector<OcrPageText>& pages) {
    ReceiptReading reading;
    double sum = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) reading.text += '\n';
        reading.text += pages[i].text;
        sum += pages[i].confidence;
    }
    reading.confidence = pages.empty() ? 0 : sum / static_cast<double>(pages.size());
    return reading;
}

}  // namespace cw
