/*
 * Moves file data from one reader thread through worker threads to the caller, with at most
 * settings.slots pieces alive. The reader takes a free piece, fills it and queues it on m_inOrder,
 * and file data also on m_toDeflate. A worker compresses it and marks it done. next() hands out
 * the front of m_inOrder once done, and release() puts it back on the free list. One mutex and one
 * condition variable guard every queue and flag, with notify_all after each change.
 */
#include "pipeline.h"

#include "compressionprobe.h"
#include "deflatelevel.h"
#include "entrymethod.h"
#include "piececompressor.h"
#include "sourcefile.h"

#include <algorithm>
#include <libdeflate.h>

namespace ziptool {

namespace {

// Each slot holds a piece's input and its deflated output, so a run needs at most about
// twice the piece size per slot (192 MB with 8 MB pieces), however large the files are.
constexpr unsigned MaxSlots = 12;

} // namespace

PipelineSettings defaultSettings()
{
    PipelineSettings settings;
    // hardware_concurrency may report 0. With 4 cores this gives 10 slots and 4 workers; with 8,
    // 12 slots (the cap) and 8 workers, so workers stay below the slot count.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    settings.slots = std::min(MaxSlots, 2 * cores + 2);
    settings.workers = std::min(cores, settings.slots - 1);
    return settings;
}

Pipeline::Pipeline(const std::vector<PlannedEntry>& plan, const PipelineSettings& settings)
    : m_plan(plan), m_settings(settings)
{
    for (unsigned i = 0; i < settings.slots; ++i) {
        m_pieces.push_back(std::make_unique<Piece>());
        m_free.push_back(m_pieces.back().get());
    }
    for (unsigned i = 0; i < settings.workers; ++i)
        m_compressors.push_back(std::make_unique<PieceCompressor>());
    // One more probe than workers: the last is the reader's, used through m_probes.back().
    for (unsigned i = 0; i <= settings.workers; ++i)
        m_probes.push_back(std::make_unique<CompressionProbe>());
    try {
        for (unsigned i = 0; i < settings.workers; ++i)
            m_threads.emplace_back(
                [this, c = m_compressors[i].get(), p = m_probes[i].get()] { work(*c, *p); });
        m_threads.emplace_back([this] { readAll(); });
    } catch (...) {
        stop();
        throw;
    }
}

Pipeline::~Pipeline()
{
    stop();
}

void Pipeline::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so a thread between checking its wait predicate and sleeping cannot
        // miss it.
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

Piece* Pipeline::acquire()
{
    std::unique_lock lock(m_mutex);
    // Waiting here until the caller releases a piece is what bounds memory.
    m_changed.wait(lock, [this] { return m_stopping || !m_free.empty(); });
    if (m_stopping)
        return nullptr;
    Piece* piece = m_free.back();
    m_free.pop_back();
    lock.unlock();
    // The piece now belongs to the reader alone, so it is reset outside the lock; its input and
    // output buffers are kept for reuse.
    piece->entry = nullptr;
    piece->method.reset();
    piece->first = piece->last = piece->deflated = piece->done = false;
    piece->facts = {};
    piece->inputSize = piece->outputSize = 0;
    piece->failure = nullptr;
    piece->crc = 0;
    return piece;
}

void Pipeline::publish(Piece* piece, bool needsDeflate)
{
    {
        std::lock_guard lock(m_mutex);
        // Folders and failed reads skip the workers and are ready for next() at once.
        piece->done = !needsDeflate;
        m_inOrder.push_back(piece);
        if (needsDeflate)
            m_toDeflate.push_back(piece);
    }
    m_changed.notify_all();
}

void Pipeline::readAll()
{
    for (const PlannedEntry& entry : m_plan)
        if (!(entry.isFolder ? readFolder(entry) : readFile(entry)))
            break;
    std::lock_guard lock(m_mutex);
    m_readingDone = true;
    m_changed.notify_all();
}

bool Pipeline::readFolder(const PlannedEntry& entry)
{
    Piece* piece = acquire();
    if (!piece)
        return false;
    piece->entry = &entry;
    piece->first = piece->last = true;
    piece->facts = entry.facts;
    publish(piece, false);
    return true;
}

bool Pipeline::readFile(const PlannedEntry& entry)
{
    Piece* piece = acquire();
    if (!piece)
        return false;
    try {
        SourceFile file(entry.source);
        const uint64_t size = file.facts().size;
        // Shared by every piece of the file. A file of several pieces is decided here from its
        // first piece before that piece is published; a lone piece stays Undecided for its worker.
        const auto method = std::make_shared<std::atomic<Method>>(Method::Undecided);
        for (uint64_t offset = 0;;) {
            if (!piece->input)
                piece->input.reset(new uint8_t[m_settings.pieceSize]);
            const auto wanted =
                static_cast<size_t>(std::min<uint64_t>(m_settings.pieceSize, size - offset));
            piece->inputSize = file.read(piece->input.get(), wanted);
            uint8_t beyond;
            const bool last = offset + wanted == size;
            // A short read, or any byte past the expected end, means the file changed under the
            // reader.
            if (piece->inputSize != wanted || (last && file.read(&beyond, 1) != 0))
                file.changedSize();
            if (offset == 0 && !last)
                *method = fileWorthDeflating(file, size, piece->input.get(), m_settings.pieceSize,
                                             *m_probes.back())
                              ? Method::Deflated
                              : Method::Stored;
            piece->entry = &entry;
            piece->method = method;
            piece->facts = file.facts();
            piece->first = offset == 0;
            piece->last = last;
            publish(piece, true);
            if (last)
                return true;
            offset += wanted;
            if (!(piece = acquire()))
                return false;
        }
    } catch (...) {
        // The failure travels on the piece being filled, so next() rethrows it after every earlier
        // piece; returning false ends reading.
        piece->failure = std::current_exception();
        publish(piece, false);
        return false;
    }
}

void Pipeline::work(PieceCompressor& compressor, CompressionProbe& probe)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopping || !m_toDeflate.empty(); });
        if (m_stopping)
            return;
        Piece* piece = m_toDeflate.front();
        m_toDeflate.pop_front();
        lock.unlock();
        try {
            // Outside the lock, so workers deflate in parallel.
            deflate(*piece, compressor, probe);
        } catch (...) {
            piece->failure = std::current_exception();
        }
        lock.lock();
        // Under the mutex because next() reads done in its wait predicate.
        piece->done = true;
        lock.unlock();
        m_changed.notify_all();
    }
}

void Pipeline::deflate(Piece& piece, PieceCompressor& compressor, CompressionProbe& probe)
{
    // The CRC is of the uncompressed piece and is needed whatever the method.
    piece.crc = static_cast<uint32_t>(libdeflate_crc32(0, piece.input.get(), piece.inputSize));
    std::atomic<Method>& method = *piece.method;
    if (method == Method::Stored)
        return;
    const int level = deflateLevelFor(probe.judge(piece.input.get(), piece.inputSize));
    const bool whole = piece.first && piece.last;
    if (whole && level == 0) {
        method = Method::Stored;
        return;
    }
    if (!piece.output)
        piece.output.reset(new uint8_t[PieceCompressor::outputBound(m_settings.pieceSize)]);
    piece.outputSize = compressor.deflatePiece(piece.input.get(), piece.inputSize, piece.last,
                                               level, piece.output.get());
    piece.deflated = true;
    // Only a lone piece may still choose: 1000 bytes deflating to 1010 are stored. Pieces of a
    // longer file keep their output so the joined stream stays whole.
    if (whole) {
        const bool shrinks = piece.outputSize < piece.inputSize;
        method = shrinks ? Method::Deflated : Method::Stored;
        piece.deflated = shrinks;
    }
}

Piece* Pipeline::next()
{
    std::unique_lock lock(m_mutex);
    // Waits for the front piece even when later ones are done, which keeps archive order; an empty
    // queue waits for reading to end.
    m_changed.wait(lock,
                   [this] { return m_inOrder.empty() ? m_readingDone : m_inOrder.front()->done; });
    if (m_inOrder.empty())
        return nullptr;
    Piece* piece = m_inOrder.front();
    m_inOrder.pop_front();
    if (piece->failure)
        std::rethrow_exception(piece->failure);
    return piece;
}

void Pipeline::release(Piece* piece)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(piece);
    }
    m_changed.notify_all();
}

} // namespace ziptool
