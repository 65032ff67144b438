/*
 * Writes and reads the name of a special effect as a chunk of its own. Loading walks the chunks
 * until IO_END and closes those with other IDs unread, so extra chunks do no harm.
 */
#include "host/renderfx.h"

IOResult SpecialFX::Save(ISave *isave) {
    isave->BeginChunk(SFX_NAME_CHUNK);
    IOResult res = isave->WriteCString(name.c_str());
    isave->EndChunk();
    return res;
}

IOResult SpecialFX::Load(ILoad *iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == SFX_NAME_CHUNK) {
            char *text = nullptr;
            if (iload->ReadCStringChunk(&text) != IO_OK) {
                iload->CloseChunk();
                return IO_ERROR;
            }
            name = text ? text : "";
        }
        iload->CloseChunk();
    }
    // IO_END is the normal way out of the loop; any other result is an error and is passed on.
    return res == IO_END ? IO_OK : res;
}
