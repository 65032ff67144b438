// Scene files: the scene below the root as one record per object.
//
// File layout (chunk ids of the host, little-endian):
//   0x0001 header: uint32 format 1, uint32 ticks per frame, int32 time, int32 root id
//   0x0010 record, one per object, containing
//     0x0011 class: int32 id, uint32 super class id, uint32 Class_ID words a, b
//     0x0012 data: the object's own chunks (its Save)
//     0x0013 references: uint32 n, then n int32 ids (-1 for an empty reference)
// References are restored after every record has been read, then the node
// hierarchy is checked and linked, then the post-load callbacks run.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "host/classdesc.h"
#include "host/debug.h"
#include "host/filestream.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/lefields.h"
#include "host/unheld.h"
#include "host/notify.h"

namespace {

const USHORT HEADER_CHUNK = 0x0001;
const USHORT RECORD_CHUNK = 0x0010;
const USHORT CLASS_CHUNK = 0x0011;
const USHORT DATA_CHUNK_ID = 0x0012;
const USHORT REFS_CHUNK = 0x0013;
const unsigned long SCENE_FORMAT = 1;

IOResult WriteChunk(ISave *isave, USHORT id, const std::vector<BYTE> &bytes) {
    ULONG written;
    isave->BeginChunk(id);
    IOResult res = isave->Write(bytes.data(), ULONG(bytes.size()), &written);
    isave->EndChunk();
    return res;
}

// Every object of the scene, references before the objects that hold them.
void Collect(ReferenceTarget *rt, std::unordered_set<ReferenceTarget *> &seen, std::vector<ReferenceTarget *> &out) {
    if (!rt || !seen.insert(rt).second)
        return;
    int n = rt->NumRefs();
    for (int i = 0; i < n; ++i)
        Collect(rt->GetReference(i), seen, out);
    if (INode *node = dynamic_cast<INode *>(rt))
        for (int i = 0; i < node->NumberOfChildren(); ++i)
            Collect(node->GetChildNode(i), seen, out);
    out.push_back(rt);
}

// Super classes whose instances are not reference targets: a scene file that
// names one is damaged, and its instance must not be taken for a target.
bool NotATarget(SClass_ID sid) {
    return !IsRefTargetSuperClass(sid);
}

// Reads the whole body of the open chunk, which must hold at least atLeast bytes.
IOResult ReadBody(ILoad *iload, std::vector<BYTE> &body, ULONG atLeast) {
    ULONG n = iload->CurChunkLength();
    if (n < atLeast)
        return IO_ERROR;
    body.resize(n);
    ULONG nread;
    return iload->Read(body.data(), n, &nread);
}

}  // namespace

// What one scene load has made, kept alive until the scene is complete.
struct SceneLoader {
    FileLoad iload;
    std::vector<ReferenceTarget *> made;
    std::vector<std::pair<ReferenceTarget *, std::vector<int>>> refs;
    std::unordered_set<void *> nodes;
    std::vector<INode *> strays;  // nodes the tree does not reach
    ULONG ticks = 160;
    TimeValue time = 0;
    int rootID = -1;

    void Pin(ReferenceTarget *rt) {
        ++rt->pins;
        made.push_back(rt);
    }

    IOResult ReadHeader() {
        IOResult res = iload.OpenChunk();
        if (res != IO_OK || iload.CurChunkID() != HEADER_CHUNK)
            return IO_ERROR;
        std::vector<BYTE> body;
        res = ReadBody(&iload, body, 16);
        iload.CloseChunk();
        if (res != IO_OK || lefields::Decode<uint32_t>(&body[0]) != SCENE_FORMAT)
            return IO_ERROR;
        ticks = lefields::Decode<uint32_t>(&body[4]);
        time = TimeValue(lefields::Decode<uint32_t>(&body[8]));
        rootID = int(lefields::Decode<uint32_t>(&body[12]));
        return IO_OK;
    }

    // A record holds one class, at most one data chunk and at most one
    // reference list, as the host writes it: a second list would give the
    // object's references twice, the second after what the first gave had
    // been looked into (a block's wrapper told of one value, then holding
    // another), and a second data chunk would load the object over itself.
    // The class comes first: data or references before it have no object to
    // go to, and a record that loaded without them would be another object
    // than the one saved, so such a record is refused.
    IOResult ReadRecord() {
        ReferenceTarget *obj = nullptr;
        bool classRead = false, dataRead = false, refsRead = false;
        IOResult res;
        while ((res = iload.OpenChunk()) == IO_OK) {
            std::vector<BYTE> body;
            switch (iload.CurChunkID()) {
                case CLASS_CHUNK:
                    res = classRead ? IO_ERROR : ReadBody(&iload, body, 16);
                    classRead = true;
                    if (res == IO_OK)
                        res = MakeObject(body, &obj);
                    break;
                case DATA_CHUNK_ID:
                    if (dataRead || !classRead)
                        res = IO_ERROR;
                    else if (obj)
                        res = LoadObject(obj);
                    dataRead = true;
                    break;
                case REFS_CHUNK:
                    if (refsRead || !classRead)
                        res = IO_ERROR;
                    else if (obj)
                        res = ReadRefs(obj);
                    refsRead = true;
                    break;
                default:
                    break;
            }
            IOResult closed = iload.CloseChunk();
            if (res != IO_OK)
                return res;
            if (closed != IO_OK)
                return closed;
        }
        if (res != IO_END)
            return res;
        // Every object the host writes has its data chunk. One without is
        // loaded as one whose data is empty, here at the end of its record,
        // so that it still takes its steps after the load.
        return obj && !dataRead ? LoadObject(obj) : IO_OK;
    }

    IOResult MakeObject(const std::vector<BYTE> &body, ReferenceTarget **obj) {
        int id = int(lefields::Decode<uint32_t>(&body[0]));
        SClass_ID sid = lefields::Decode<uint32_t>(&body[4]);
        Class_ID cid(lefields::Decode<uint32_t>(&body[8]), lefields::Decode<uint32_t>(&body[12]));
        if (id < 0 || iload.GetAddr(id) || NotATarget(sid))
            return IO_ERROR;
        // A class that is not installed leaves its record out of the scene.
        *obj = static_cast<ReferenceTarget *>(CreateInstance(sid, cid, 1));
        if (!*obj) {
            DebugPrint("Scene load: no class (0x%08lX, 0x%08lX) of super class 0x%lX; its object is left out\n",
                       cid.PartA(), cid.PartB(), sid);
            return IO_OK;
        }
        Pin(*obj);
        if (sid == BASENODE_CLASS_ID && cid == NODE_CLASS_ID)
            nodes.insert(*obj);
        iload.RecordAddr(id, *obj);
        return IO_OK;
    }

    IOResult LoadObject(ReferenceTarget *obj) {
        int depth = iload.CurChunkDepth();
        IOResult res = obj->Load(&iload);
        if (iload.CurChunkDepth() < depth)
            return IO_ERROR;  // it closed chunks that were not its own
        if (iload.CurChunkDepth() > depth) {
            DebugPrint("Scene load: %s left %d chunk(s) open\n", obj->GetClassName().c_str(),
                       iload.CurChunkDepth() - depth);
            while (iload.CurChunkDepth() > depth)
                iload.CloseChunk();
        }
        // The object answers for its own data, which it read whole or not:
        // an end it met there (a short chunk, a missing one) is no end of
        // the scene.
        return res == IO_OK ? IO_OK : IO_ERROR;
    }

    IOResult ReadRefs(ReferenceTarget *obj) {
        std::vector<BYTE> body;
        IOResult res = ReadBody(&iload, body, 4);
        if (res != IO_OK)
            return res;
        unsigned long n = lefields::Decode<uint32_t>(&body[0]);
        if (n != (body.size() - 4) / 4)
            return IO_ERROR;
        std::vector<int> ids(n);
        for (unsigned long i = 0; i < n; ++i)
            ids[i] = int(lefields::Decode<uint32_t>(&body[4 + 4 * i]));
        refs.emplace_back(obj, std::move(ids));
        return IO_OK;
    }

    // Each object gets its references after the objects it references got
    // theirs, as in the files the host writes, whatever order the records of
    // a file come in: an object that looks into what it is given (a wrapper's
    // value, a nested block) sees it complete. Cycles are cut where they close.
    void RestoreReferences() {
        std::unordered_map<void *, size_t> recordOf;
        for (size_t r = 0; r < refs.size(); ++r)
            recordOf.emplace(refs[r].first, r);
        std::vector<char> state(refs.size(), 0);       // 0 waiting, 1 under way, 2 done
        std::vector<std::pair<size_t, size_t>> stack;  // record, next reference to look at
        for (size_t start = 0; start < refs.size(); ++start) {
            if (state[start])
                continue;
            state[start] = 1;
            stack.emplace_back(start, 0);
            while (!stack.empty()) {
                size_t r = stack.back().first;
                size_t &next = stack.back().second;
                const std::vector<int> &ids = refs[r].second;
                if (next < ids.size()) {
                    void *target = ids[next] >= 0 ? iload.GetAddr(ids[next]) : nullptr;
                    ++next;
                    auto found = target ? recordOf.find(target) : recordOf.end();
                    if (found != recordOf.end() && !state[found->second]) {
                        state[found->second] = 1;
                        stack.emplace_back(found->second, 0);
                    }
                    continue;
                }
                Restore(refs[r]);
                state[r] = 2;
                stack.pop_back();
            }
        }
    }

    void Restore(const std::pair<ReferenceTarget *, std::vector<int>> &r) {
        int n = r.first->NumRefs();
        for (int i = 0; i < int(r.second.size()) && i < n; ++i) {
            void *target = r.second[i] >= 0 ? iload.GetAddr(r.second[i]) : nullptr;
            if (target)
                r.first->MakeRefByID(FOREVER, i, static_cast<ReferenceTarget *>(target));
        }
    }

    // Makes a tree of the nodes from the root down: a child must be a node of
    // this file that no other node has taken; what the tree does not reach is
    // deleted after the post-load callbacks (Release), which may hold it
    // through a back-patch: deleted then, it tells whoever took a reference.
    void LinkNodes(INode *root) {
        std::unordered_set<INode *> placed{root};
        std::vector<INode *> queue{root};
        for (size_t q = 0; q < queue.size(); ++q) {
            INode *n = queue[q];
            n->children.clear();
            for (void *c : n->loadedChildren) {
                if (!c || !nodes.count(c))
                    continue;
                INode *child = static_cast<INode *>(static_cast<ReferenceTarget *>(c));
                if (!placed.insert(child).second)
                    continue;
                child->parent = n;
                n->children.push_back(child);
                queue.push_back(child);
            }
            n->loadedChildren.clear();
        }
        for (void *p : nodes) {
            INode *n = static_cast<INode *>(static_cast<ReferenceTarget *>(p));
            if (placed.count(n))
                continue;
            n->loadedChildren.clear();
            n->children.clear();
            n->parent = nullptr;
            strays.push_back(n);
        }
    }

    // After a good load: what nothing references (nodes aside) goes.
    void Release() {
        for (INode *n : strays) {
            --n->pins;
            made.erase(std::remove(made.begin(), made.end(), n), made.end());
            nodes.erase(n);
            n->DeleteMe();
        }
        strays.clear();
        for (ReferenceTarget *rt : made)
            --rt->pins;
        // An object of the file that nothing holds goes (a scene object it
        // references would live past every later scene); the nodes stay.
        std::vector<ReferenceTarget *> loaded;
        loaded.swap(made);
        ReleaseUnheldTargets(loaded, [&](ReferenceTarget *rt) { return nodes.count(rt) != 0; });
    }

    // After a failed load: everything made goes.
    void Discard() {
        for (ReferenceTarget *rt : made)
            rt->DeleteAllRefsFromMe();
        for (ReferenceTarget *rt : made) {
            --rt->pins;
            if (INode *n = dynamic_cast<INode *>(rt))
                n->loadedChildren.clear(), n->children.clear(), n->parent = nullptr;
        }
        for (ReferenceTarget *rt : made)
            rt->DeleteMe();
        made.clear();
        iload.DropPostLoadCallbacks();
    }
};

BOOL Interface::SaveToFile(const char *path) {
    return SaveScene(path, nullptr);
}

BOOL Interface::SaveToMemory(std::vector<BYTE> &bytes, const char *name) {
    return SaveScene(name, &bytes);
}

BOOL Interface::LoadFromFile(const char *path) {
    return LoadScene(path, nullptr);
}

BOOL Interface::LoadFromMemory(const std::vector<BYTE> &bytes, const char *name) {
    return LoadScene(name, &bytes);
}

BOOL Interface::SaveScene(const char *path, std::vector<BYTE> *memory) {
    if (!path || !root)
        return FALSE;
    BroadcastNotification(NOTIFY_FILE_PRE_SAVE, const_cast<char *>(path));
    FileSave isave;
    IOResult res = memory ? isave.OpenMemory() : isave.Open(path);
    std::vector<ReferenceTarget *> objects;
    std::unordered_set<ReferenceTarget *> seen;
    Collect(root, seen, objects);

    std::vector<BYTE> bytes;
    lefields::Append<uint32_t>(bytes, SCENE_FORMAT);
    lefields::Append<uint32_t>(bytes, (unsigned long)GetTicksPerFrame());
    lefields::Append<uint32_t>(bytes, (unsigned long)time);
    lefields::Append<uint32_t>(bytes, (unsigned long)isave.GetRefID(root));
    if (res == IO_OK)
        res = WriteChunk(&isave, HEADER_CHUNK, bytes);

    for (ReferenceTarget *rt : objects) {
        if (res != IO_OK)
            break;
        isave.BeginChunk(RECORD_CHUNK);
        Class_ID cid = rt->ClassID();
        bytes.clear();
        lefields::Append<uint32_t>(bytes, (unsigned long)isave.GetRefID(rt));
        lefields::Append<uint32_t>(bytes, rt->SuperClassID());
        lefields::Append<uint32_t>(bytes, cid.PartA());
        lefields::Append<uint32_t>(bytes, cid.PartB());
        res = WriteChunk(&isave, CLASS_CHUNK, bytes);

        int depth = isave.CurChunkDepth();
        isave.BeginChunk(DATA_CHUNK_ID);
        IOResult saved = rt->Save(&isave);
        if (isave.CurChunkDepth() > depth + 1) {
            DebugPrint("Scene save: %s left %d chunk(s) open\n", rt->GetClassName().c_str(),
                       isave.CurChunkDepth() - depth - 1);
            while (isave.CurChunkDepth() > depth + 1)
                isave.EndChunk();
        }
        isave.EndChunk();
        if (res == IO_OK)
            res = saved;

        bytes.clear();
        int n = rt->NumRefs();
        lefields::Append<uint32_t>(bytes, (unsigned long)(n > 0 ? n : 0));
        for (int i = 0; i < n; ++i)
            lefields::Append<uint32_t>(bytes, (unsigned long)isave.GetRefID(rt->GetReference(i)));
        if (res == IO_OK)
            res = WriteChunk(&isave, REFS_CHUNK, bytes);
        isave.EndChunk();
    }
    IOResult closed = isave.Close();
    if (res == IO_OK)
        res = closed;
    if (res == IO_OK && memory)
        *memory = isave.Bytes();
    if (res == IO_OK)
        BroadcastNotification(NOTIFY_FILE_POST_SAVE, const_cast<char *>(path));
    return res == IO_OK ? TRUE : FALSE;
}

BOOL Interface::LoadScene(const char *path, const std::vector<BYTE> *memory) {
    SceneLoader loader;
    if ((memory ? loader.iload.OpenMemory(*memory) : loader.iload.Open(path)) != IO_OK)
        return FALSE;
    BroadcastNotification(NOTIFY_FILE_PRE_OPEN, const_cast<char *>(path));

    IOResult res = loader.ReadHeader();
    while (res == IO_OK) {
        res = loader.iload.OpenChunk();
        if (res != IO_OK)
            break;
        // Only the end of the file ends the scene: a record that ends early is damaged.
        if (loader.iload.CurChunkID() == RECORD_CHUNK && (res = loader.ReadRecord()) == IO_END)
            res = IO_ERROR;
        IOResult closed = loader.iload.CloseChunk();
        if (res == IO_OK)
            res = closed;
    }
    void *rootAddr = res == IO_END ? loader.iload.GetAddr(loader.rootID) : nullptr;
    // A load whose ids, back-patches or callbacks found no memory is not whole.
    if (!rootAddr || loader.iload.OutOfMemory() || !loader.nodes.count(rootAddr) ||
        !SetTicksPerFrame(int(loader.ticks))) {
        DebugPrint("Scene load: %s is not a readable scene file\n", path);
        loader.Discard();
        return FALSE;
    }
    INode *newRoot = static_cast<INode *>(static_cast<ReferenceTarget *>(rootAddr));

    loader.RestoreReferences();
    loader.LinkNodes(newRoot);
    ReplaceRoot(newRoot);
    SetTime(loader.time, FALSE);
    loader.iload.SetRootNode(newRoot);
    loader.iload.RunPostLoadCallbacks();
    loader.Release();
    BroadcastNotification(NOTIFY_FILE_POST_OPEN, const_cast<char *>(path));
    return TRUE;
}
