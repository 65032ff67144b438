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

class ChunkWriter {
public:
    explicit ChunkWriter(size_t reserve = 0) { data.reserve(reserve); }

    void BeginChunk(USHORT id);
    // Ends the innermost open chunk; without one it does nothing.
    void EndChunk();
    // Ends every chunk left open; answers how many there were.
    int EndAllChunks();
    int Depth() const { return int(open.size()); }
    IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten);
    IOResult WriteWString(const char *str);
    IOResult WriteWString(const wchar_t *str);
    IOResult WriteCString(const char *str);
    IOResult WriteCString(const wchar_t *str);

    const std::vector<BYTE> &Bytes() const { return data; }

private:
    std::vector<BYTE> data;
    std::vector<size_t> open;  // header offsets of the open chunks
};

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
