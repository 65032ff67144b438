// A group's owner is its parent block, which holds it through a wrapper: the
// group asks whether the parent still does from the shorter of two lists (its
// own dependents, or the targets the parent is a dependent of). Both ways
// must give the same owner.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ParamBlockFixture.h"
#include "vantor/core/ParamBlock2.h"

namespace {

const Class_ID kObjectClass(0x1234, 0x5678);
const Class_ID kOtherClass(0x4321, 0x8765);

ParameterBlock *BlockOf(ReferenceTarget *t) {
    return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(t));
}

}  // namespace

TEST(ParamBlockOwnerLists, AGroupKeepsItsParentWhicheverListIsShorter) {
    struct Row {
        int groups;  // in the parent: the wrappers it holds
        int makers;  // that reference the first group besides its wrapper
    } rows[] = {{1, 1}, {1, 30}, {30, 1}, {30, 30}};
    ParameterDesc inner[] = {FloatRow(100, 1, "Inner"), EndRow()};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.groups << " groups, " << row.makers << " makers");
        std::vector<ParameterDesc> rowsOf;
        for (int g = 0; g < row.groups; ++g)
            rowsOf.push_back(GroupRow(10 + g, "Group", inner));
        rowsOf.push_back(EndRow());
        auto owner = std::make_unique<Owner>(kObjectClass, CreateParameterBlock(0, rowsOf.data(), 1));
        ParameterBlock *parent = BlockOf(owner->held);
        ParameterBlock *group = parent->GetParameterBlock(10);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetOwner(), parent);
        // Makers of another class that come later do not take the group.
        std::vector<std::unique_ptr<Owner>> makers;
        for (int m = 0; m < row.makers; ++m) {
            makers.emplace_back(new Owner(kOtherClass, group));
            ASSERT_EQ(group->GetOwner(), parent) << "after maker " << m;
        }
        EXPECT_EQ(group->GetOwnerClassID(), kObjectClass) << "a first-level group takes the object's class";
        // One of them letting go changes nothing either.
        makers.back()->DeleteAllRefsFromMe();
        EXPECT_EQ(group->GetOwner(), parent);
        // When the parent goes, the group has no owner and keeps its class.
        owner.reset();
        if (row.makers > 1) {
            EXPECT_EQ(group->GetOwner(), nullptr);
            EXPECT_EQ(group->GetOwnerClassID(), kObjectClass);
        }
        makers.clear();
    }
}
