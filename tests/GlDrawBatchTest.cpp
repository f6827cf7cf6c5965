// The GL device's draw batch without a GPU: which draws merge, what a flushed batch hands
// over (bytes in order, the vertex count, the traits of every merged vertex together: colours
// and texel steps), and that a full batch refuses more.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/GlDrawBatch.h"

namespace wendry {
namespace {

using gpu::GlDrawBatch;
using gpu::DrawTraits;
using gpu::GlTexelSteps;

TEST(GlDrawBatchTest, ListsOfOneTypeAndStrideMergeUntilFull) {
    struct Row {
        const char* name;
        D3DPRIMITIVETYPE type;
        UINT stride;
        size_t bytes;
        bool accepted;  // after a 3-vertex triangle list of stride 24
    };
    const Row rows[] = {
        {"same list", D3DPT_TRIANGLELIST, 24, 72, true},
        {"another stride", D3DPT_TRIANGLELIST, 28, 84, false},
        {"another list type", D3DPT_LINELIST, 24, 48, false},
        {"a strip", D3DPT_TRIANGLESTRIP, 24, 72, false},
        {"exactly the room left", D3DPT_TRIANGLELIST, 24, 256 - 72, true},
        {"past the room left", D3DPT_TRIANGLELIST, 24, 256 - 72 + 24, false},
    };
    std::vector<uint8_t> vertices(512, 7);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GlDrawBatch batch(256);
        EXPECT_FALSE(batch.Accepts(D3DPT_TRIANGLELIST, 24, 72)) << "an empty batch merges nothing";
        batch.Add(D3DPT_TRIANGLELIST, 24, vertices.data(), 3, 72, DrawTraits{});
        EXPECT_EQ(batch.Accepts(r.type, r.stride, r.bytes), r.accepted);
    }
}

TEST(GlDrawBatchTest, TakeHandsOverTheMergedDrawAndEmpties) {
    GlDrawBatch batch(1024);
    std::vector<uint8_t> a(48), b(96);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(200 - i);
    batch.Add(D3DPT_TRIANGLELIST, 16, a.data(), 3, a.size(), DrawTraits{{true, true}});
    ASSERT_TRUE(batch.Accepts(D3DPT_TRIANGLELIST, 16, b.size()));
    batch.Add(D3DPT_TRIANGLELIST, 16, b.data(), 6, b.size(), DrawTraits{{false, true}});
    const GlDrawBatch::Draw draw = batch.Take();
    EXPECT_TRUE(batch.Empty());
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.stride, 16u);
    EXPECT_EQ(draw.count, 9u);
    ASSERT_EQ(draw.bytes, a.size() + b.size());
    EXPECT_EQ(std::memcmp(draw.vertices, a.data(), a.size()), 0);
    EXPECT_EQ(std::memcmp(draw.vertices + a.size(), b.data(), b.size()), 0);
    EXPECT_FALSE(draw.traits.white);
    EXPECT_TRUE(draw.traits.opaque);

    // A new batch starts from its first draw's traits alone.
    batch.Add(D3DPT_POINTLIST, 16, b.data(), 1, 16, DrawTraits{{true, false}});
    const GlDrawBatch::Draw next = batch.Take();
    EXPECT_EQ(next.count, 1u);
    EXPECT_TRUE(next.traits.white);
    EXPECT_FALSE(next.traits.opaque);
}

// Merged draws keep the largest texel step of any of them along each axis, so that a texture
// counts as never minified only if no merged draw minifies it; unknown steps in any make the
// whole batch's unknown, and a new batch starts from its first draw's steps alone.
TEST(GlDrawBatchTest, MergedDrawsKeepTheLargestTexelSteps) {
    auto traits = [](bool valid, float dudx2, float dvdx2, float dudy2, float dvdy2) {
        DrawTraits t;
        t.steps = GlTexelSteps{valid, dudx2, dvdx2, dudy2, dvdy2};
        return t;
    };
    struct Row {
        const char* name;
        DrawTraits first, second;
        GlTexelSteps merged;
        bool magnifies16;  // a 16 x 16 texture under the merged steps: drawn 1:1 by both draws
    };
    const float a = 1.0f / 256, b = 1.0f / 1024;  // squared steps of 16 and 32 texel textures
    const Row rows[] = {
        {"equal steps", traits(true, a, 0, 0, a), traits(true, a, 0, 0, a), {true, a, 0, 0, a}, true},
        {"the larger of each", traits(true, a, b, 0, b), traits(true, b, 0, a, a), {true, a, b, a, a}, false},
        {"unknown first", traits(false, 0, 0, 0, 0), traits(true, b, 0, 0, b), {false, b, 0, 0, b}, false},
        {"unknown second", traits(true, b, 0, 0, b), DrawTraits{}, {false, b, 0, 0, b}, false},
    };
    std::vector<uint8_t> vertices(96, 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GlDrawBatch batch(1024);
        batch.Add(D3DPT_TRIANGLELIST, 16, vertices.data(), 3, 48, r.first);
        batch.Add(D3DPT_TRIANGLELIST, 16, vertices.data() + 48, 3, 48, r.second);
        const GlTexelSteps steps = batch.Take().traits.steps;
        EXPECT_EQ(steps.valid, r.merged.valid);
        EXPECT_EQ(steps.dudx2, r.merged.dudx2);
        EXPECT_EQ(steps.dvdx2, r.merged.dvdx2);
        EXPECT_EQ(steps.dudy2, r.merged.dudy2);
        EXPECT_EQ(steps.dvdy2, r.merged.dvdy2);
        EXPECT_EQ(steps.Magnifies(16, 16), r.magnifies16);
    }
    GlDrawBatch batch(1024);
    batch.Add(D3DPT_TRIANGLELIST, 16, vertices.data(), 3, 48, traits(false, a, a, a, a));
    batch.Take();
    batch.Add(D3DPT_TRIANGLELIST, 16, vertices.data(), 3, 48, traits(true, b, 0, 0, b));
    const GlTexelSteps fresh = batch.Take().traits.steps;
    EXPECT_TRUE(fresh.valid);
    EXPECT_TRUE(fresh.Magnifies(32, 32));
}

}  // namespace
}  // namespace wendry
