// The worker's side of the protocol: the documents it holds, the OCR engine it starts once and
// keeps, and the calls that answer each request. Only the worker process makes one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

class OcrRecognizer;

// Documents one worker holds open at once; a client that forgets to close gets refusals, never a
// worker that fills up.
inline constexpr std::size_t MaxWorkerDocuments = 16;

class ReaderWorkerSession {
public:
    ReaderWorkerSession();
    ~ReaderWorkerSession();

    // The reply message to one request message; none when the request is out of form.
    std::optional<std::string> answer(std::string_view request);

private:
    struct Document;
    std::optional<std::string> answerPicture(std::uint8_t kind, std::string_view fields);

    std::map<std::uint32_t, std::unique_ptr<Document>> documents_;
    std::uint32_t nextHandle_ = 1;
    std::unique_ptr<OcrRecognizer> recognizer_;
};

}  // namespace cw
