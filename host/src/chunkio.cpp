/*
 * Writes and reads nested chunks in memory. A chunk is a 6-byte header, a 2-byte id and a 4-byte
 * length that counts the header itself, followed by data or further chunks. The writer keeps the
 * header offsets of open chunks on a stack, and the reader keeps their end positions, so the
 * innermost open chunk bounds what can be read. Texts are stored with their ending zero, as bytes
 * or as 16-bit units, and are converted through the ANSI code page when the caller uses the other
 * kind.
 */
#include "chunkio.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "host/lefields.h"
#include "room.h"

namespace hostio {

namespace {

// The conversions answer false when there is no memory for the text.
bool Widen(const char *s, std::wstring &w) {
    // With length -1 the count includes the ending zero; a failed conversion gives 0 and so an
    // empty text.
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    try {
        w.assign(n > 0 ? size_t(n - 1) : 0, L'\0');
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Writes n characters into a string of n - 1: the last is the zero that already ends the
    // string.
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    return true;
}

// Works like Widen in the other direction; characters the code page lacks become its default
// character.
bool Narrow(const wchar_t *s, std::string &a) {
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    try {
        a.assign(n > 0 ? size_t(n - 1) : 0, '\0');
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, s, -1, &a[0], n, nullptr, nullptr);
    return true;
}

}  // namespace

ChunkWriter::ChunkWriter(size_t reserve) {
    try {
        data.reserve(reserve);
    } catch (const std::bad_alloc &) {
        // grows as it is written, or fails then
    }
}

bool ChunkWriter::Append(const BYTE *p, size_t n) {
    if (failed)
        return false;
    try {
        data.insert(data.end(), p, p + n);
        return true;
    } catch (const std::bad_alloc &) {
        // The bytes written before stay as they were, but nothing more is added after this.
        failed = true;
        return false;
    }
}

void ChunkWriter::BeginChunk(USHORT id) {
    BYTE header[6];
    lefields::Encode<uint16_t>(header, id);
    // Starts with the length of an empty chunk; EndChunk puts in the real one.
    lefields::Encode<uint32_t>(header + 2, 6);
    // Room for the offset is made before the header is written, so no header gets into the data
    // without an entry in open.
    if (failed || !RoomForOne(open) || !Append(header, 6)) {
        failed = true;
        ++lost;
        return;
    }
    open.push_back(data.size() - 6);
}

void ChunkWriter::EndChunk() {
    // Chunks begun after a failure lie inside those in open, so their ends come first and are
    // paired off here.
    if (lost > 0) {
        --lost;
        return;
    }
    if (open.empty())
        return;
    size_t at = open.back();
    open.pop_back();
    // A header at offset 10 with 4 body bytes leaves the data 20 long, so the length is 10.
    // Offsets are kept, not pointers, because the vector may move as it grows.
    lefields::Encode<uint32_t>(&data[at + 2], (unsigned long)(data.size() - at));
}

int ChunkWriter::EndAllChunks() {
    int n = Depth();
    while (!open.empty())
        EndChunk();
    return n;
}

IOResult ChunkWriter::Write(const void *buf, ULONG nbytes, ULONG *nwritten) {
    if (nwritten)
        *nwritten = 0;
    // An empty write succeeds even with a null buffer.
    if (nbytes == 0)
        return IO_OK;
    if (!buf)
        return IO_ERROR;
    if (!Append(static_cast<const BYTE *>(buf), nbytes))
        return IO_ERROR;
    if (nwritten)
        *nwritten = nbytes;
    return IO_OK;
}

IOResult ChunkWriter::WriteWString(const wchar_t *str) {
    if (!str)
        str = L"";
    // Character by character: no buffer of its own to find memory for.
    size_t n = std::wcslen(str) + 1;
    // The count includes the ending zero, so a two-letter text takes 6 bytes and a null one 2.
    for (size_t i = 0; i < n; ++i) {
        BYTE c[2];
        lefields::Encode<uint16_t>(c, unsigned(str[i]));
        if (!Append(c, 2))
            return IO_ERROR;
    }
    return IO_OK;
}

IOResult ChunkWriter::WriteWString(const char *str) {
    std::wstring wide;
    if (!Widen(str ? str : "", wide)) {
        // The text is missing from the data, so the whole stream must count as failed, just as
        // when Append finds no memory.
        failed = true;
        return IO_ERROR;
    }
    return WriteWString(wide.c_str());
}

IOResult ChunkWriter::WriteCString(const char *str) {
    if (!str)
        str = "";
    ULONG written;
    return Write(str, ULONG(std::strlen(str) + 1), &written);
}

IOResult ChunkWriter::WriteCString(const wchar_t *str) {
    std::string narrow;
    if (!Narrow(str ? str : L"", narrow)) {
        failed = true;
        return IO_ERROR;
    }
    return WriteCString(narrow.c_str());
}

// Pointers to texts handed out earlier die here, and all open chunks are forgotten.
void ChunkReader::Reset(std::vector<BYTE> bytes) {
    data = std::move(bytes);
    pos = 0;
    open.clear();
    texts.clear();
    wtexts.clear();
}

IOResult ChunkReader::OpenChunk() {
    size_t limit = Limit();
    // Reaching the end of the enclosing chunk, or of the data, is the normal end of a loop over
    // chunks; 1 to 5 leftover bytes are an error instead.
    if (pos >= limit)
        return IO_END;
    if (limit - pos < 6)
        return IO_ERROR;
    USHORT id = USHORT(lefields::Decode<uint16_t>(&data[pos]));
    unsigned long length = lefields::Decode<uint32_t>(&data[pos + 2]);
    // The length must cover its own header and stay inside the enclosing chunk, so an inner end
    // never passes an outer one.
    if (length < 6 || length > limit - pos || !RoomForOne(open))
        return IO_ERROR;
    open.push_back({id, pos + 6, pos + length});
    pos += 6;
    return IO_OK;
}

IOResult ChunkReader::CloseChunk() {
    if (open.empty())
        return IO_ERROR;
    // Jumps to the end whatever has been read, so a caller can skip data or inner chunks it does
    // not know.
    pos = open.back().end;
    open.pop_back();
    return IO_OK;
}

// Answers 0 when no header fits. The length is not checked, so OpenChunk may still refuse the
// chunk.
USHORT ChunkReader::PeekNextChunkID() const {
    size_t limit = Limit();
    if (pos >= limit || limit - pos < 6)
        return 0;
    return USHORT(lefields::Decode<uint16_t>(&data[pos]));
}

IOResult ChunkReader::Read(void *buf, ULONG nbytes, ULONG *nread) {
    if (nread)
        *nread = 0;
    if (nbytes == 0)
        return IO_OK;
    // A read gets all its bytes or none, and the position stays put on failure. The position never
    // passes the limit, so the subtraction cannot wrap.
    if (!buf || nbytes > Limit() - pos)
        return IO_ERROR;
    std::memcpy(buf, &data[pos], nbytes);
    pos += nbytes;
    if (nread)
        *nread = nbytes;
    return IO_OK;
}

bool ChunkReader::TakeRest(const BYTE **p, size_t *n) {
    if (open.empty())
        return false;
    *p = data.data() + pos;
    *n = open.back().end - pos;
    pos = open.back().end;
    return true;
}

// The texts handed out are kept in deques, whose growth may find no memory:
// the text is then not read (IO_ERROR), and the chunk's rest is passed over.
IOResult ChunkReader::ReadCStringChunk(char **buf) {
    const BYTE *p;
    size_t n;
    if (!buf || !TakeRest(&p, &n))
        return IO_ERROR;
    try {
        std::string s(reinterpret_cast<const char *>(p), n);
        s.resize(std::strlen(s.c_str()));  // up to the first zero, or all of it
        // A deque does not move its elements when it grows at the end, so text pointers given out
        // earlier stay valid.
        texts.push_back(std::move(s));
    } catch (const std::bad_alloc &) {
        return IO_ERROR;
    }
    *buf = &texts.back()[0];
    return IO_OK;
}

IOResult ChunkReader::ReadWStringChunk(wchar_t **buf) {
    const BYTE *p;
    size_t n;
    if (!buf || !TakeRest(&p, &n))
        return IO_ERROR;
    // Units are two bytes, so an odd length is refused; the chunk's rest has been passed over by
    // then.
    if (n % 2)
        return IO_ERROR;
    try {
        std::wstring s;
        for (size_t i = 0; i + 1 < n; i += 2) {
            wchar_t c = wchar_t(lefields::Decode<uint16_t>(p + i));
            // The text ends at the first zero, or at the chunk's end if there is none.
            if (!c)
                break;
            s.push_back(c);
        }
        wtexts.push_back(std::move(s));
    } catch (const std::bad_alloc &) {
        return IO_ERROR;
    }
    *buf = &wtexts.back()[0];
    return IO_OK;
}

IOResult ChunkReader::ReadCStringChunk(wchar_t **buf) {
    char *s;
    // The char argument picks the other overload, which also keeps its narrow text in texts.
    IOResult res = buf ? ReadCStringChunk(&s) : IO_ERROR;
    if (res != IO_OK)
        return res;
    std::wstring wide;
    if (!Widen(s, wide))
        return IO_ERROR;
    try {
        wtexts.push_back(std::move(wide));
    } catch (const std::bad_alloc &) {
        return IO_ERROR;
    }
    *buf = &wtexts.back()[0];
    return IO_OK;
}

IOResult ChunkReader::ReadWStringChunk(char **buf) {
    wchar_t *s;
    IOResult res = buf ? ReadWStringChunk(&s) : IO_ERROR;
    if (res != IO_OK)
        return res;
    std::string narrow;
    if (!Narrow(s, narrow))
        return IO_ERROR;
    try {
        texts.push_back(std::move(narrow));
    } catch (const std::bad_alloc &) {
        return IO_ERROR;
    }
    *buf = &texts.back()[0];
    return IO_OK;
}

}  // namespace hostio
