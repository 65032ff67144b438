// The chunk engine under every host stream: a writer that builds chunks in a
// memory buffer and patches each length when its chunk ends, and a reader that
// walks chunks over a byte range and checks every length it reads.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "host/ioapi.h"

namespace hostio {

// When memory runs out the writer fails for good: the write that found none
// and every later one answer IO_ERROR, chunks begun meanwhile are only
// counted (so that their ends pair up), and Failed tells the stream's owner
// that the bytes are not whole.
class ChunkWriter {
public:
    explicit ChunkWriter(size_t reserve = 0);

    void BeginChunk(USHORT id);
    // Ends the innermost open chunk; without one it does nothing.
    void EndChunk();
    // Ends every chunk left open; answers how many there were.
    int EndAllChunks();
    int Depth() const { return int(open.size()) + lost; }
    bool Failed() const { return failed; }
    // Fails the writer from outside (a stream whose own bookkeeping found no
    // memory).
    void Fail() { failed = true; }
    IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten);
    IOResult WriteWString(const char *str);
    IOResult WriteWString(const wchar_t *str);
    IOResult WriteCString(const char *str);
    IOResult WriteCString(const wchar_t *str);

    const std::vector<BYTE> &Bytes() const { return data; }

private:
    bool Append(const BYTE *p, size_t n);

    std::vector<BYTE> data;
    std::vector<size_t> open;  // header offsets of the open chunks
    bool failed = false;
    int lost = 0;  // chunks begun since the failure, not in open
};

// Opening a chunk or reading a text that finds no memory answers IO_ERROR.
class ChunkReader {
public:
    ChunkReader() {}
    explicit ChunkReader(std::vector<BYTE> bytes) : data(std::move(bytes)) {}
    void Reset(std::vector<BYTE> bytes);

    IOResult OpenChunk();
    IOResult CloseChunk();
    USHORT CurChunkID() const { return open.empty() ? 0 : open.back().id; }
    ULONG CurChunkLength() const { return open.empty() ? 0 : ULONG(open.back().end - open.back().body); }
    int Depth() const { return int(open.size()); }
    USHORT PeekNextChunkID() const;
    IOResult Read(void *buf, ULONG nbytes, ULONG *nread);
    IOResult ReadWStringChunk(char **buf);
    IOResult ReadWStringChunk(wchar_t **buf);
    IOResult ReadCStringChunk(char **buf);
    IOResult ReadCStringChunk(wchar_t **buf);

private:
    struct Open {
        USHORT id;
        size_t body, end;
    };
    size_t Limit() const { return open.empty() ? data.size() : open.back().end; }
    // The rest of the open chunk's body; false outside any chunk.
    bool TakeRest(const BYTE **p, size_t *n);

    std::vector<BYTE> data;
    size_t pos = 0;
    std::vector<Open> open;
    // Texts handed out stay valid as long as the reader.
    std::deque<std::string> texts;
    std::deque<std::wstring> wtexts;
};

}  // namespace hostio
