// The particle object's scene chunks: the holders' node lists, written as
// reference ids and patched back in by the loader; after the load a callback
// relinks the holders.
#include <cstdint>
#include <new>
#include <unordered_set>

#include "host/chunkfields.h"
#include "host/lefields.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsLoadLinks.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/core/ParamBlockConvert.h"

namespace {

enum : USHORT {
    CHUNK_LIGHTS = 1,
    CHUNK_REFERENCE_OBJECT = 2,
    CHUNK_INSTANCES = 3,
    CHUNK_MASTER = 4,
    CHUNK_EMITTER = 5,
};

const uint32_t kNoRef = 0xFFFFFFFF;

IOResult WriteU32(ISave *isave, uint32_t v) {
    return lefields::Put(isave, v) ? IO_OK : IO_ERROR;
}

IOResult ReadU32(ILoad *iload, uint32_t &v) {
    return lefields::Get(iload, v) ? IO_OK : IO_ERROR;
}

IOResult WriteNodeId(ISave *isave, INode *node) {
    return WriteU32(isave, uint32_t(isave->GetRefID(node)));
}

// A count, then one id per node. The chunk is left open on a failed write.
IOResult WriteNodeTable(ISave *isave, USHORT id, const Tab<INode *> &nodes) {
    isave->BeginChunk(id);
    IOResult r = WriteU32(isave, uint32_t(nodes.Count()));
    for (int i = 0; r == IO_OK && i < nodes.Count(); ++i)
        r = WriteNodeId(isave, nodes[i]);
    if (r == IO_OK)
        isave->EndChunk();
    return r;
}

// A count bounded by what the chunk holds (four bytes per id), then the ids,
// each patched into its cleared entry.
IOResult ReadNodeTable(ILoad *iload, Tab<INode *> &nodes) {
    uint32_t count = 0;
    IOResult r = ReadU32(iload, count);
    if (r != IO_OK)
        return r;
    ULONG length = iload->CurChunkLength();
    if (length < 4 || count > (length - 4) / 4)
        return IO_ERROR;
    nodes.SetCount(int(count));
    for (int i = 0; i < nodes.Count(); ++i)
        nodes[i] = nullptr;
    for (int i = 0; i < nodes.Count(); ++i) {
        uint32_t id = 0;
        if ((r = ReadU32(iload, id)) != IO_OK)
            return r;
        if (id != kNoRef)
            iload->RecordBackpatch(int(id), reinterpret_cast<void **>(&nodes[i]));
    }
    return IO_OK;
}

IOResult ReadOneNode(ILoad *iload, INode **node) {
    uint32_t id = 0;
    IOResult r = ReadU32(iload, id);
    if (r == IO_OK && id != kNoRef)
        iload->RecordBackpatch(int(id), reinterpret_cast<void **>(node));
    return r;
}

class QuillstormsPostLoad : public PostLoadCallback {
public:
    explicit QuillstormsPostLoad(QuillstormsObject *o) : object(o) {}
    void proc(ILoad *iload) override {
        object->RelinkAfterLoad();
        delete this;
    }
    int Priority() override { return 5; }

private:
    QuillstormsObject *object;
};

// The objects whose holders a load filled and that have not relinked yet.
std::unordered_set<QuillstormsObject *> &Unlinked() {
    static std::unordered_set<QuillstormsObject *> objects;
    return objects;
}

}  // namespace

bool LinksBeingLoaded(QuillstormsObject *object) {
    try {
        Unlinked().insert(object);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void LinksRelinked(QuillstormsObject *object) {
    Unlinked().erase(object);
}

void ForgetUnlinkedLinks(QuillstormsObject *object) {
    if (!Unlinked().erase(object))
        return;
    object->emitterNode = nullptr;
    object->referenceHolder.node = nullptr;
    object->lights.nodes.SetCount(0);
    object->instances.nodes.SetCount(0);
    object->dynamicMaster.nodes.SetCount(0);
    object->dynamicMaster.systems.SetCount(0);
}

IOResult QuillstormsObject::Save(ISave *isave) {
    IOResult r = WriteNodeTable(isave, CHUNK_LIGHTS, lights.nodes);
    if (r != IO_OK)
        return r;
    if (referenceHolder.HasNode()) {
        isave->BeginChunk(CHUNK_REFERENCE_OBJECT);
        if ((r = WriteNodeId(isave, referenceHolder.node)) != IO_OK)
            return r;
        isave->EndChunk();
    }
    if ((r = WriteNodeTable(isave, CHUNK_INSTANCES, instances.nodes)) != IO_OK)
        return r;
    if ((r = WriteNodeTable(isave, CHUNK_MASTER, dynamicMaster.nodes)) != IO_OK)
        return r;
    if (emitterNode) {
        isave->BeginChunk(CHUNK_EMITTER);
        if ((r = WriteNodeId(isave, emitterNode)) != IO_OK)
            return r;
        isave->EndChunk();
    }
    return IO_OK;
}

IOResult QuillstormsObject::Load(ILoad *iload) {
    alignToEmitter = 0;
    // Without memory to note the links as the load's, nothing is read.
    if (!LinksBeingLoaded(this))
        return IO_ERROR;
    // Each chunk once, as Save writes them: a table read again would be
    // resized under the back-patches its first chunk left waiting.
    unsigned seen = 0;
    IOResult walked = chunkfields::WalkChunks(iload, [&](USHORT id) {
        if (id < 32 && (seen & (1u << id)))
            return false;
        if (id < 32)
            seen |= 1u << id;
        IOResult r;
        switch (id) {
            case CHUNK_LIGHTS:
                r = ReadNodeTable(iload, lights.nodes);
                break;
            case CHUNK_REFERENCE_OBJECT:
                r = ReadOneNode(iload, &referenceHolder.node);
                break;
            case CHUNK_INSTANCES:
                r = ReadNodeTable(iload, instances.nodes);
                break;
            case CHUNK_MASTER:
                dynamicMaster.relinkPending = TRUE;
                r = ReadNodeTable(iload, dynamicMaster.nodes);
                dynamicMaster.systems.SetCount(dynamicMaster.nodes.Count());
                for (int i = 0; i < dynamicMaster.systems.Count(); ++i)
                    dynamicMaster.systems[i] = nullptr;
                break;
            case CHUNK_EMITTER:
                r = ReadOneNode(iload, &emitterNode);
                break;
            default:
                r = IO_ERROR;
        }
        return r == IO_OK;
    });
    if (walked != IO_OK)
        return walked;
    // The block's conversion and the relink are the load's last steps: a load
    // that cannot have them fails.
    PostLoadCallback *convert =
        new (std::nothrow) ParameterBlockPLCB(nullptr, 0, QuillstormsParamDescs, kQuillstormsBlockVersion, this, 0);
    PostLoadCallback *relink = new (std::nothrow) QuillstormsPostLoad(this);
    if (!convert || !relink) {
        delete convert;
        delete relink;
        return IO_ERROR;
    }
    iload->RegisterPostLoadCallback(convert);
    iload->RegisterPostLoadCallback(relink);
    return IO_OK;
}
