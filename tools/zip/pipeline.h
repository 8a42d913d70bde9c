#pragma once

#include "entryplan.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ziptool {

class CompressionProbe;
class PieceCompressor;

struct PipelineSettings
{
    size_t pieceSize = 8 << 20;
    unsigned workers = 2;
    unsigned slots = 6; // pieces alive at once: read, being deflated or waiting to be written
};

// The settings for this machine: a worker per core, memory bounded whatever the input.
PipelineSettings defaultSettings();

// Whether an entry's data is stored or deflated: the reader decides for a file of several
// pieces before the first is handed on, the worker that deflates a lone piece decides for it.
enum class Method : int
{
    Undecided,
    Stored,
    Deflated
};

// One piece of one entry on its way from the reader through a worker to the writer.
struct Piece
{
    // Set by the reader.
    const PlannedEntry* entry = nullptr;
    std::shared_ptr<std::atomic<Method>> method;
    bool first = false;
    bool last = false;
    FileFacts facts; // of the open file, on the first piece
    std::unique_ptr<uint8_t[]> input;
    size_t inputSize = 0;
    std::exception_ptr failure; // reading failed here; nothing follows
    // Set by a worker.
    std::unique_ptr<uint8_t[]> output;
    size_t outputSize = 0;
    bool deflated = false; // output holds this piece's part of the deflate stream
    uint32_t crc = 0;
    bool done = false;
};

// Reads the planned entries on one thread, deflates their pieces on every core, and hands
// them to the caller in archive order. At most `slots` pieces are alive at any time, so
// memory stays bounded however large the files are.
class Pipeline
{
public:
    Pipeline(const std::vector<PlannedEntry>& plan, const PipelineSettings& settings);
    ~Pipeline(); // stops and joins every thread
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // The next piece in archive order, or nullptr after the last. Rethrows the failure of
    // reading or deflating it.
    Piece* next();
    // Gives a piece written by the caller back for reuse.
    void release(Piece* piece);

private:
    void stop();
    void readAll();
    // Both give false when the run stops, after a failure or on request.
    bool readFolder(const PlannedEntry& entry);
    bool readFile(const PlannedEntry& entry);
    Piece* acquire();
    void publish(Piece* piece, bool needsDeflate);
    void work(PieceCompressor& compressor, CompressionProbe& probe);
    void deflate(Piece& piece, PieceCompressor& compressor, CompressionProbe& probe);

    const std::vector<PlannedEntry>& m_plan;
    PipelineSettings m_settings;
    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::vector<std::unique_ptr<PieceCompressor>> m_compressors; // one per worker
    std::vector<std::unique_ptr<CompressionProbe>> m_probes;     // one per worker, one reader
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Piece*> m_free;
    std::deque<Piece*> m_toDeflate;
    std::deque<Piece*> m_inOrder;
    bool m_readingDone = false;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace ziptool
