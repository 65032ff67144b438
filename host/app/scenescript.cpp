/*
 * Reads a script line by line, splits each line into words and carries out the command they form
 * through the host's interface. RunSceneScript owns the loop and one Script record, which RunLine
 * and its helpers share: the names given to nodes, the render camera and the text of the last
 * error. A helper that fails fills in the error and returns false or null, and the loop prints it
 * with the line number and stops. Commands that name a node need an earlier one that made it, and
 * rendering needs the camera that "default" sets.
 */
#include "scenescript.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "host/bitmap.h"
#include "host/classdesc.h"
#include "host/cmdmode.h"
#include "host/control.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/iparamb.h"
#include "host/keyedcolors.h"
#include "host/mainwnd.h"
#include "host/object.h"
#include "host/viewexp.h"

namespace {

// The type code of a float parameter; every other kind is set as an integer.
const int kFloatType = 0;

// The state of one script run. The node pointers are borrowed from the scene and not deleted here;
// camera stays null until "default" runs.
struct Script {
    std::map<std::string, INode *> nodes;
    INode *camera = nullptr;
    std::string error;
};

// The words of a line; a word in double quotes may hold spaces.
std::vector<std::string> Words(const std::string &line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a blank, so a CRLF line end does not stick to the last word.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        // Tested only where a word would start, so a # inside a word or inside quotes is ordinary
        // text.
        if (i >= line.size() || line[i] == '#')
            break;
        size_t end;
        if (line[i] == '"') {
            // For "My Box" with its opening quote at 0, the closing one is at 7: six characters
            // are taken from 1 and reading goes on at 8. Without a closing quote the word runs to
            // the end of the line, and i passes the size, which ends the loop.
            end = line.find('"', i + 1);
            if (end == std::string::npos)
                end = line.size();
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos)
                end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

bool ToNumber(const std::string &s, double *v) {
    char *end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    // The whole text must be used up: "1.5x" fails because end stops at the x. Empty text needs
    // its own test, since there end already points at the terminator.
    return !s.empty() && end && *end == 0;
}

bool ToInt(const std::string &s, long *v) {
    // Base 0 lets the prefix choose the base: "0x50" is 80, "80" is 80 and "010" is 8.
    char *end = nullptr;
    *v = std::strtol(s.c_str(), &end, 0);
    return !s.empty() && end && *end == 0;
}

ClassDesc *FindClass(SClass_ID sid, const std::string &name) {
    for (ClassDesc *cd : GetClassDirectory().ClassesOf(sid))
        if (cd->ClassName() && name == cd->ClassName())
            return cd;
    return nullptr;
}

IParamBlock *FirstBlock(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    // Takes the first parameter block in reference order. Null references are skipped, as
    // dynamic_cast of null gives null, and a null node or object gives null.
    for (int i = 0; obj && i < obj->NumRefs(); ++i) {
        if (auto *pb = dynamic_cast<IParamBlock *>(obj->GetReference(i)))
            return pb;
    }
    return nullptr;
}

bool SetParameter(Script &s, INode *node, long pid, TimeValue t, const std::string &text) {
    IParamBlock *pb = FirstBlock(node);
    double v;
    if (!pb) {
        s.error = "the object has no parameter block";
        return false;
    }
    if (!ToNumber(text, &v)) {
        s.error = "not a number: " + text;
        return false;
    }
    int type = pb->GetParameterType(int(pid));
    // The type picks the SetValue overload. The integer one drops the fraction, so "2.9" sets 2.
    BOOL ok = type == kFloatType ? pb->SetValue(int(pid), t, float(v)) : pb->SetValue(int(pid), t, int(v));
    if (!ok)
        s.error = "parameter " + std::to_string(pid) + " was not set";
    return ok != FALSE;
}

// The keyed-colour value (a gradient) of parameter pid, found in the block or
// in the blocks nested below it (a sub-anim of the block that holds it).
IKeyedColors *KeyedColors(Animatable *anim, long pid, int depth = 0) {
    if (auto *pb = dynamic_cast<IParamBlock *>(anim)) {
        int i = pb->GetAnimNum(int(pid));
        // The sub-anim index is accepted only if it maps back to the same parameter number.
        Animatable *a = i >= 0 && pb->AnimNumToParamNum(i) == int(pid) ? pb->SubAnim(i) : nullptr;
        if (void *keys = a ? a->GetInterface(I_KEYEDCOLORS) : nullptr)
            return static_cast<IKeyedColors *>(keys);
    }
    // Depth-first, first match wins, and a block is tried before those below it. The block passed
    // in is depth 0 and the deepest one visited is depth 4, which bounds the recursion.
    for (int i = 0; anim && depth < 4 && i < anim->NumSubs(); ++i)
        if (IKeyedColors *keys = KeyedColors(anim->SubAnim(i), pid, depth + 1))
            return keys;
    return nullptr;
}

INode *Node(Script &s, const std::string &name) {
    // find is used because operator[] would add a null node under an unknown name.
    auto it = s.nodes.find(name);
    if (it == s.nodes.end()) {
        s.error = "no node named " + name;
        return nullptr;
    }
    return it->second;
}

bool Render(Script &s, const std::string &pattern, const std::vector<long> &frames) {
    Interface *ip = GetCOREInterface();
    if (!s.camera) {
        s.error = "the scene has no camera (use \"default\" first)";
        return false;
    }
    BitmapInfo bi;
    bi.SetWidth(ip->GetRendWidth());
    bi.SetHeight(ip->GetRendHeight());
    bi.SetType(BMM_TRUE_64);
    // One bitmap serves all the frames, each written out before the next is rendered. A failure
    // leaves the loop by break, not return, so the bitmap is still deleted.
    Bitmap *bm = TheManager->Create(bi);
    bool ok = true;
    for (long frame : frames) {
        TimeValue t = TimeValue(frame) * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, pattern.c_str(), int(frame));
        std::string error;
        if (!ip->QuickRender(t, bm, s.camera)) {
            s.error = "frame " + std::to_string(frame) + " did not render";
            ok = false;
        } else if (!WriteBitmapPng(bm, path, &error)) {
            s.error = std::string(path) + ": " + error;
            ok = false;
        } else {
            std::printf("frame %ld rendered (%d x %d) to %s\n", frame, bm->Width(), bm->Height(), path);
        }
        if (!ok)
            break;
    }
    bm->DeleteThis();
    return ok;
}

// The user presses the class's create button, moves the mouse in the
// perspective viewport over the node's pivot (or over the middle of the view)
// and clicks there; then ends the creation. Answers the node the click made.
INode *CreateByClick(ClassDesc *cd, INode *over) {
    Interface *ip = GetCOREInterface();
    if (!CreateHostMainWindow())
        return nullptr;
    SetHostActiveViewport(3);
    HWND vp = GetHostViewportWindow(3);
    ViewExp *view = ip->GetViewport(vp);
    if (!view)
        return nullptr;
    RECT rc;
    GetClientRect(vp, &rc);
    // The default target is the middle of the client area, (320, 240) for 640 x 480; a given node
    // replaces it with its pivot's projection at the current time.
    Point3 screen(float(rc.right / 2), float(rc.bottom / 2), 0.0f);
    if (over) {
        Point3 at = over->GetNodeTM(ip->GetTime()).GetTrans();
        view->getGW()->wTransPoint(&at, &screen);
    }
    ip->ReleaseViewport(view);
    LPARAM m = MAKELPARAM(int(screen.x), int(screen.y));
    BeginHostCreation(cd);
    // The messages are sent, not posted, so the click has been handled by the time the selection
    // is read. Press and release share one point, so there is no drag.
    SendMessageA(vp, WM_MOUSEMOVE, 0, m);
    SendMessageA(vp, WM_LBUTTONDOWN, MK_LBUTTON, m);
    SendMessageA(vp, WM_LBUTTONUP, 0, m);
    INode *made = ip->GetSelNodeCount() ? ip->GetSelNode(0) : nullptr;
    EndHostCreation();
    // The selection stands for the click's result; the class check turns away a selected node of
    // another class.
    return made && made->GetObjectRef() && made->GetObjectRef()->ClassID() == cd->ClassID() ? made : nullptr;
}

bool RunLine(Script &s, const std::vector<std::string> &w) {
    Interface *ip = GetCOREInterface();
    // Needs at least one word, which the caller ensures. Each branch checks the word count, and
    // the numbers where it has any, so a known command with bad arguments mostly ends at the
    // general error at the bottom.
    const std::string &cmd = w[0];
    long n = 0;
    double x, y, z;
    if (cmd == "default" && w.size() == 1) {
        DefaultScene scene = BuildDefaultScene(ip);
        s.camera = scene.camera;
        const char *names[] = {"ground", "box", "sphere", "column"};
        for (size_t i = 0; i < scene.meshes.size() && i < 4; ++i)
            s.nodes[names[i]] = scene.meshes[i];
        return true;
    }
    if (cmd == "click" && (w.size() == 4 || w.size() == 5) && ToInt(w[2], &n)) {
        ClassDesc *cd = FindClass(SClass_ID(n), w[3]);
        if (!cd) {
            s.error = "no loaded class \"" + w[3] + "\" of super class " + w[2];
            return false;
        }
        INode *over = w.size() == 5 ? Node(s, w[4]) : nullptr;
        // A null over is valid when no fifth word was given, so the count is tested again to tell
        // that from a failed lookup.
        if (w.size() == 5 && !over)
            return false;
        INode *made = CreateByClick(cd, over);
        if (!made) {
            s.error = "the click created no node";
            return false;
        }
        s.nodes[w[1]] = made;
        std::printf("clicked \"%s\" into the viewport%s%s: node %s\n", w[3].c_str(), over ? " over " : "",
                    over ? over->GetName() : "", made->GetName());
        return true;
    }
    if (cmd == "create" && w.size() == 4 && ToInt(w[2], &n)) {
        ClassDesc *cd = FindClass(SClass_ID(n), w[3]);
        if (!cd) {
            s.error = "no loaded class \"" + w[3] + "\" of super class " + w[2];
            return false;
        }
        // Neither cast is checked at run time, so the super class number must be one whose classes
        // are Objects.
        auto *obj = static_cast<Object *>(static_cast<ReferenceTarget *>(cd->Create(0)));
        if (!obj) {
            s.error = "\"" + w[3] + "\" made no object";
            return false;
        }
        INode *node = ip->CreateObjectNode(obj);
        node->SetName(w[1].c_str());
        s.nodes[w[1]] = node;
        return true;
    }
    if (cmd == "move" && w.size() == 5 && ToNumber(w[2], &x) && ToNumber(w[3], &y) && ToNumber(w[4], &z)) {
        INode *node = Node(s, w[1]);
        if (!node)
            return false;
        // Starting from the node's present matrix keeps its rotation and scale; only the position
        // is replaced.
        Matrix3 tm = node->GetNodeTM(0);
        tm.SetTrans(Point3(float(x), float(y), float(z)));
        node->SetNodeTM(0, tm);
        return true;
    }
    if (cmd == "link" && w.size() == 3) {
        // The parent is looked up only once the child is found, so the error names the first
        // missing node and one null test covers both.
        INode *child = Node(s, w[1]), *parent = child ? Node(s, w[2]) : nullptr;
        if (!parent)
            return false;
        parent->AttachChild(child, 1);
        return true;
    }
    if (cmd == "set" && w.size() == 4 && ToInt(w[2], &n)) {
        INode *node = Node(s, w[1]);
        return node && SetParameter(s, node, n, 0, w[3]);
    }
    long frame = 0;
    if (cmd == "key" && w.size() == 5 && ToInt(w[2], &n) && ToInt(w[3], &frame)) {
        INode *node = Node(s, w[1]);
        if (!node)
            return false;
        // Animate mode is on for this one value and goes off whether or not it was set; left on, a
        // later "set" would make keys too.
        AnimateOn();
        bool ok = SetParameter(s, node, n, TimeValue(frame) * GetTicksPerFrame(), w[4]);
        AnimateOff();
        return ok;
    }
    double r, g, b, a;
    if (cmd == "gradient" && w.size() == 8 && ToInt(w[2], &n) && ToNumber(w[3], &x) && ToNumber(w[4], &r) &&
        ToNumber(w[5], &g) && ToNumber(w[6], &b) && ToNumber(w[7], &a)) {
        INode *node = Node(s, w[1]);
        if (!node)
            return false;
        // A null block is allowed here: the search finds nothing, and the object is reported as
        // having no gradient.
        IKeyedColors *keys = KeyedColors(FirstBlock(node), n);
        if (!keys) {
            s.error = "parameter " + w[2] + " is no gradient";
            return false;
        }
        if (!keys->SetColorAt(float(x), Color(float(r), float(g), float(b))) || !keys->SetAlphaAt(float(x), float(a))) {
            s.error = "the key was not set";
            return false;
        }
        return true;
    }
    if (cmd == "render" && w.size() >= 3) {
        std::vector<long> frames;
        // All frame numbers are parsed before rendering starts, so a bad one stops the command
        // before an image is written.
        for (size_t i = 2; i < w.size(); ++i) {
            if (!ToInt(w[i], &frame)) {
                s.error = "not a frame: " + w[i];
                return false;
            }
            frames.push_back(frame);
        }
        return Render(s, w[1], frames);
    }
    s.error = "unknown command or wrong arguments";
    return false;
}

}  // namespace

bool RunSceneScript(const std::string &path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "hostapp: %s cannot be read\n", path.c_str());
        return false;
    }
    Script s;
    std::string line;
    // The count advances on blank and comment lines too, so it matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        if (!RunLine(s, w)) {
            std::fprintf(stderr, "hostapp: %s:%d: %s: %s\n", path.c_str(), number, line.c_str(), s.error.c_str());
            return false;
        }
    }
    return true;
}
