/*
 * Compiles a text formula into a tree of nodes and evaluates that tree in floats. load parses
 * against the names defVar has registered so far and turns each name into its index, so a variable
 * must be defined before the text that uses it is loaded. eval then walks the tree and looks those
 * indexes up in the caller's register array. The tree belongs to the Expr through root; a failed
 * load leaves root null, and eval answers EXPR_INVALID until a load succeeds.
 */
#include "host/expr.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <new>

#include "room.h"

// A node owns its children, so deleting the top of a tree frees all of it. Constants and variables
// leave both pointers null, and a negation uses a alone.
struct Expr::Node {
    char op;  // 'k' constant, 'v' variable, 'n' negation, or a binary operator
    float value = 0.0f;
    int var = -1;
    Node *a = nullptr, *b = nullptr;
    explicit Node(char o) : op(o) {}
    ~Node() {
        delete a;
        delete b;
    }
};

namespace {

// Recursive descent over the grammar
//   sum     := product { ('+' | '-') product }
//   product := unary { ('*' | '/') unary }
//   unary   := ('-' | '+') unary | power
//   power   := primary [ '^' unary ]
//   primary := number | name | '(' sum ')'
class Parser {
public:
    Parser(const char *text, const std::vector<std::string> &vars) : p(text), vars(vars) {}

    // The whole text has to be used up: for "1 2" Sum stops after the 1, the 2 is left over, and
    // the finished tree is thrown away.
    Expr::Node *Parse() {
        Expr::Node *n = Sum();
        Skip();
        if (n && *p) {
            delete n;
            return nullptr;
        }
        return n;
    }

private:
    void Skip() {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
    }
    // Takes ownership of both operands whatever happens, so callers pass parse results straight in
    // without checking them: if one side failed, the other is freed here.
    static Expr::Node *Binary(char op, Expr::Node *a, Expr::Node *b) {
        if (!a || !b) {
            delete a;
            delete b;
            return nullptr;
        }
        Expr::Node *n = new (std::nothrow) Expr::Node(op);
        if (!n) {
            delete a;
            delete b;
            return nullptr;
        }
        n->a = a, n->b = b;
        return n;
    }
    // Folding the tree so far into the left operand makes equal operators group from the left:
    // "8-3-2" becomes (8-3)-2 = 3. A failed right side makes n null, which ends the loop on its
    // next pass.
    Expr::Node *Sum() {
        Expr::Node *n = Product();
        for (;;) {
            Skip();
            if (!n || (*p != '+' && *p != '-'))
                return n;
            char op = *p++;
            n = Binary(op, n, Product());
        }
    }
    Expr::Node *Product() {
        Expr::Node *n = Unary();
        for (;;) {
            Skip();
            if (!n || (*p != '*' && *p != '/'))
                return n;
            char op = *p++;
            n = Binary(op, n, Unary());
        }
    }
    // The sign takes a whole power as its operand, so "-2^2" is -(2^2) = -4. A leading plus leaves
    // no node behind.
    Expr::Node *Unary() {
        Skip();
        if (*p == '+') {
            ++p;
            return Unary();
        }
        if (*p == '-') {
            ++p;
            Expr::Node *a = Unary();
            if (!a)
                return nullptr;
            Expr::Node *n = new (std::nothrow) Expr::Node('n');
            if (!n) {
                delete a;
                return nullptr;
            }
            n->a = a;
            return n;
        }
        return Power();
    }
    Expr::Node *Power() {
        Expr::Node *n = Primary();
        Skip();
        if (!n || *p != '^')
            return n;
        ++p;
        // Reading the exponent as a unary makes powers group from the right, "2^3^2" being 2^9 =
        // 512, and lets an exponent carry a sign, as in "2^-1".
        return Binary('^', n, Unary());
    }
    Expr::Node *Primary() {
        Skip();
        if (*p == '(') {
            ++p;
            Expr::Node *n = Sum();
            Skip();
            if (!n || *p != ')') {
                delete n;
                return nullptr;
            }
            ++p;
            return n;
        }
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') {
            char *end = nullptr;
            double v = std::strtod(p, &end);
            // A lone "." gets this far but holds no number; strtod then leaves end at p.
            if (end == p)
                return nullptr;
            p = end;
            Expr::Node *n = new (std::nothrow) Expr::Node('k');
            if (n)
                n->value = float(v);
            return n;
        }
        if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
            const char *start = p;
            while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
                ++p;
            size_t length = size_t(p - start);
            // The whole stored name must equal the whole word, so "ab" never matches a variable
            // "a". An unknown word falls through to the null return and fails the parse.
            for (size_t i = 0; i < vars.size(); ++i)
                if (vars[i].compare(0, std::string::npos, start, length) == 0) {
                    Expr::Node *n = new (std::nothrow) Expr::Node('v');
                    if (n)
                        n->var = int(i);
                    return n;
                }
        }
        return nullptr;
    }

    const char *p;
    const std::vector<std::string> &vars;
};

// Writes out only on success; a failure anywhere below passes up through the false returns.
bool Evaluate(const Expr::Node *n, int regCount, const float *regs, float &out) {
    float a = 0.0f, b = 0.0f;
    switch (n->op) {
        case 'k':
            out = n->value;
            return true;
        case 'v':
            // The register count is known only now, not when the text was parsed, so a tree may
            // name more variables than this caller supplies.
            if (n->var >= regCount || !regs)
                return false;
            out = regs[n->var];
            return true;
        case 'n':
            if (!Evaluate(n->a, regCount, regs, a))
                return false;
            out = -a;
            return true;
        default:
            break;
    }
    if (!Evaluate(n->a, regCount, regs, a) || !Evaluate(n->b, regCount, regs, b))
        return false;
    switch (n->op) {
        case '+':
            out = a + b;
            break;
        case '-':
            out = a - b;
            break;
        case '*':
            out = a * b;
            break;
        case '/':
            out = a / b;
            break;
        case '^':
            out = std::pow(a, b);
            break;
        default:
            return false;
    }
    return true;
}

}  // namespace

Expr::Expr() {}

Expr::~Expr() {
    delete root;
}

// Defining a name again gives its first index. New names go to the end, so indexes already stored
// in a tree stay right; -1 means there was no memory.
int Expr::defVar(const char *name) {
    const char *n = name ? name : "";
    for (size_t i = 0; i < vars.size(); ++i)
        if (vars[i] == n)
            return int(i);
    std::string var;
    if (!AssignText(var, n) || !RoomForOne(vars))
        return -1;
    vars.push_back(std::move(var));
    return int(vars.size()) - 1;
}

int Expr::load(const char *text) {
    // The old tree goes first, so a null or faulty text cannot leave the previous formula in
    // force.
    delete root;
    root = nullptr;
    if (!text)
        return EXPR_INVALID;
    root = Parser(text, vars).Parse();
    return root ? EXPR_NORMAL : EXPR_INVALID;
}

int Expr::eval(float &answer, int regCount, const float *regs) const {
    // Evaluating into a local keeps the caller's answer unchanged on failure.
    float v = 0.0f;
    if (!root || !Evaluate(root, regCount, regs, v))
        return EXPR_INVALID;
    answer = v;
    return EXPR_NORMAL;
}
