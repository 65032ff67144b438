#include "chunkio.h"

#include <cstring>
#include <cwchar>

#include "host/lefields.h"

namespace hostio {

namespace {

std::wstring Widen(const char *s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    return w;
}

std::string Narrow(const wchar_t *s) {
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string a(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, s, -1, &a[0], n, nullptr, nullptr);
    return a;
}

}  // namespace

void ChunkWriter::BeginChunk(USHORT id) {
    open.push_back(data.size());
    BYTE header[6];
    lefields::Encode<uint16_t>(header, id);
    lefields::Encode<uint32_t>(header + 2, 6);
    data.insert(data.end(), header, header + 6);
}

void ChunkWriter::EndChunk() {
    if (open.empty())
        return;
    size_t at = open.back();
    open.pop_back();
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
    if (nbytes == 0)
        return IO_OK;
    if (!buf)
        return IO_ERROR;
    const BYTE *p = static_cast<const BYTE *>(buf);
    data.insert(data.end(), p, p + nbytes);
    if (nwritten)
        *nwritten = nbytes;
    return IO_OK;
}

IOResult ChunkWriter::WriteWString(const wchar_t *str) {
    if (!str)
        str = L"";
    size_t n = std::wcslen(str) + 1;
    std::vector<BYTE> bytes(n * 2);
    for (size_t i = 0; i < n; ++i)
        lefields::Encode<uint16_t>(&bytes[2 * i], unsigned(str[i]));
    ULONG written;
    return Write(bytes.data(), ULONG(bytes.size()), &written);
}

IOResult ChunkWriter::WriteWString(const char *str) {
    return WriteWString(Widen(str ? str : "").c_str());
}

IOResult ChunkWriter::WriteCString(const char *str) {
    if (!str)
        str = "";
    ULONG written;
    return Write(str, ULONG(std::strlen(str) + 1), &written);
}

IOResult ChunkWriter::WriteCString(const wchar_t *str) {
    return WriteCString(Narrow(str ? str : L"").c_str());
}

void ChunkReader::Reset(std::vector<BYTE> bytes) {
    data = std::move(bytes);
    pos = 0;
    open.clear();
    texts.clear();
    wtexts.clear();
}

IOResult ChunkReader::OpenChunk() {
    size_t limit = Limit();
    if (pos >= limit)
        return IO_END;
    if (limit - pos < 6)
        return IO_ERROR;
    USHORT id = USHORT(lefields::Decode<uint16_t>(&data[pos]));
    unsigned long length = lefields::Decode<uint32_t>(&data[pos + 2]);
    if (length < 6 || length > limit - pos)
        return IO_ERROR;
    open.push_back({id, pos + 6, pos + length});
    pos += 6;
    return IO_OK;
}

IOResult ChunkReader::CloseChunk() {
    if (open.empty())
        return IO_ERROR;
    pos = open.back().end;
    open.pop_back();
    return IO_OK;
}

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

IOResult ChunkReader::ReadCStringChunk(char **buf) {
    const BYTE *p;
    size_t n;
    if (!buf || !TakeRest(&p, &n))
        return IO_ERROR;
    std::string s(reinterpret_cast<const char *>(p), n);
    s.resize(std::strlen(s.c_str()));  // up to the first zero, or all of it
    texts.push_back(std::move(s));
    *buf = &texts.back()[0];
    return IO_OK;
}

IOResult ChunkReader::ReadWStringChunk(wchar_t **buf) {
    const BYTE *p;
    size_t n;
    if (!buf || !TakeRest(&p, &n))
        return IO_ERROR;
    if (n % 2)
        return IO_ERROR;
    std::wstring s;
    for (size_t i = 0; i + 1 < n; i += 2) {
        wchar_t c = wchar_t(lefields::Decode<uint16_t>(p + i));
        if (!c)
            break;
        s.push_back(c);
    }
    wtexts.push_back(std::move(s));
    *buf = &wtexts.back()[0];
    return IO_OK;
}

IOResult ChunkReader::ReadCStringChunk(wchar_t **buf) {
    char *s;
    IOResult res = buf ? ReadCStringChunk(&s) : IO_ERROR;
    if (res != IO_OK)
        return res;
    wtexts.push_back(Widen(s));
    *buf = &wtexts.back()[0];
    return IO_OK;
}

IOResult ChunkReader::ReadWStringChunk(char **buf) {
    wchar_t *s;
    IOResult res = buf ? ReadWStringChunk(&s) : IO_ERROR;
    if (res != IO_OK)
        return res;
    texts.push_back(Narrow(s));
    *buf = &texts.back()[0];
    return IO_OK;
}

}  // namespace hostio
