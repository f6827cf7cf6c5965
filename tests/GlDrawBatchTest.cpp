// The GL device's draw batch without a GPU: which draws merge, what a flushed batch hands
// over (bytes in order, the vertex count, the traits of every merged vertex together), and
// that a full batch refuses more.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/GlDrawBatch.h"

namespace wendry {
namespace {

using gpu::GlDrawBatch;
using gpu::VertexColourTraits;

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
        batch.Add(D3DPT_TRIANGLELIST, 24, vertices.data(), 3, 72, VertexColourTraits{});
        EXPECT_EQ(batch.Accepts(r.type, r.stride, r.bytes), r.accepted);
    }
}

TEST(GlDrawBatchTest, TakeHandsOverTheMergedDrawAndEmpties) {
    GlDrawBatch batch(1024);
    std::vector<uint8_t> a(48), b(96);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(200 - i);
    batch.Add(D3DPT_TRIANGLELIST, 16, a.data(), 3, a.size(), VertexColourTraits{true, true});
    ASSERT_TRUE(batch.Accepts(D3DPT_TRIANGLELIST, 16, b.size()));
    batch.Add(D3DPT_TRIANGLELIST, 16, b.data(), 6, b.size(), VertexColourTraits{false, true});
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
    batch.Add(D3DPT_POINTLIST, 16, b.data(), 1, 16, VertexColourTraits{true, false});
    const GlDrawBatch::Draw next = batch.Take();
    EXPECT_EQ(next.count, 1u);
    EXPECT_TRUE(next.traits.white);
    EXPECT_FALSE(next.traits.opaque);
}

}  // namespace
}  // namespace wendry
