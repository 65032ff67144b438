// Bit arrays (BitArray2's chunk).
#include "FuzzStreams.h"
#include "vantor/core/BitArray.h"

namespace {

std::vector<Bytes> BitSeeds() {
    std::vector<Bytes> seeds;
    for (int n : {1, 31, 32, 33, 100}) {
        BitArray2 bits(n);
        for (int i = 0; i < n; i += 3)
            bits.Set(i);
        seeds.push_back(SceneChunks(&bits));
    }
    // Two chunks: the last one wins.
    BitArray2 a(8), b(40);
    a.SetAll();
    b.Set(39);
    Bytes two = SceneChunks(&a), second = SceneChunks(&b);
    two.insert(two.end(), second.begin(), second.end());
    seeds.push_back(two);
    return seeds;
}

std::string ReadBits(BitArray2 *bits) {
    int n = bits->GetSize();
    int set = 0;
    for (int i = -1; i <= n; ++i)
        set += (*bits)[i];
    if (set != bits->NumberSet())
        return "the bits read one by one are not NumberSet";
    BitArray2 inverse = ~*bits;
    inverse.Reverse(1);
    inverse.Rotate(1, 5);
    inverse.Shift(0, 3, 0);
    inverse |= *bits;
    return std::string();
}

FuzzAttempt BitAttempt(const Bytes &input) {
    BitArray2 target(70);
    for (int i = 0; i < 70; i += 7)
        target.Set(i);
    BitArray2 fresh;
    return LoadSceneChunks(&target, &fresh, input, ReadBits);
}

}  // namespace

FUZZ_READER(BitArray, 20000, BitSeeds, BitAttempt);
