package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Frames through the natives of a renderer holding the player (slot 0), the item bundle (slot 2)
 * and the pet bundle (slot 3), both parsed from tests/data and played, with two game parts, one
 * host query, one host variable and three locators registered.
 */
class RendererFramesTest {
  private static final long HOST_WEARER = -1L; // all 64 bits set
  private static final float[] VIEW = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  private static final int QUAD_FLOATS = 27;
  private static final int EVENT_WORDS = 6;
  private static final int EVENT_FLOATS = 5;
  private static final int PLAIN_STRIDE = 25; // no parts, no queries: the owner block alone
  // Owner-query indices in the owner block.
  private static final int IS_SNEAKING = 0;
  private static final int IS_SPRINTING = 1;
  private static final int IS_IN_SNOW = 5;
  private static final int IS_ON_GROUND = 11;
  private static final int TIME_OF_DAY = 19;
  private static final String PET_CAPABILITIES =
      CosmeticAssetTest.ITEM_CAPABILITIES + "pets\nroles\n";
  // Two parts, one query, a root, one variable, play, role, colorway, part deltas and hold.
  private static final int[] SECTIONS = {2, 1, 1, 1, 1, 1, 1, 1, 1};

  private long handle;

  @BeforeEach
  void loadThePlayerTheItemAndThePet() {
    handle = Renderer.nCreate();
    Renderer.nLoadPlayer(handle, 0, false);
    load(2, CosmeticAssetTest.itemBundle(), CosmeticAssetTest.ITEM_CAPABILITIES);
    load(3, CosmeticAssetTest.fullBundle("pet"), PET_CAPABILITIES);
    Renderer.nPlay(handle, 2, 0.0);
    Renderer.nPlay(handle, 3, 0.0);
    assertTrue(Renderer.nPartId(handle, "head") >= 0, Renderer.nError(handle));
    assertTrue(Renderer.nPartId(handle, "body") >= 0, Renderer.nError(handle));
    assertTrue(Renderer.nQueryId(handle, "is_sneaking") >= 0, Renderer.nError(handle));
    assertTrue(Renderer.nHostVariableId(handle, "v.speed") >= 0, Renderer.nError(handle));
    for (String locator : new String[] {"scarf_end", "tail_tip", "head"}) {
      assertTrue(Renderer.nLocatorId(handle, locator) >= 0, Renderer.nError(handle));
    }
  }

  private void load(int slot, byte[] bundle, String capabilities) {
    long asset = CosmeticAsset.nParse(bundle, 1, 5L, capabilities);
    try {
      assertEquals(0, Renderer.nLoadAsset(handle, slot, asset), Renderer.nError(handle));
    } finally {
      CosmeticAsset.nFree(asset);
    }
  }

  @AfterEach
  void freeTheRenderer() {
    Renderer.nFree(handle);
  }

  private static void assertFinite(float[] values, String what) {
    for (int i = 0; i < values.length; ++i) {
      assertTrue(Float.isFinite(values[i]), what + " " + i + " is " + values[i]);
    }
  }

  /** A part group at rest: pivot, position, rotation, unit scale. */
  private static void writePart(float[] record, int at, float pivotY, float swing) {
    record[at + 1] = pivotY;
    record[at + 6] = swing;
    record[at + 9] = 1;
    record[at + 10] = 1;
    record[at + 11] = 1;
  }

  /** One wearer's input record of the shaped layout for the frame; words from nInputLayout. */
  private static void writeRecord(float[] input, int at, int[] words, int wearer, int frame) {
    writePart(input, at, 24, 0);
    writePart(input, at + 12, 12, 0.02f * (frame % 50));
    input[at + 24] = (frame / 30 + wearer) % 2; // the host query
    int owner = at + words[0];
    input[owner + IS_SNEAKING] = (frame / 40 + wearer) % 2;
    input[owner + IS_SPRINTING] = (frame / 25 + wearer) % 3 == 0 ? 1 : 0;
    input[owner + IS_IN_SNOW] = wearer % 2; // the item's colorway "icy" (0) shows in snow
    input[owner + IS_ON_GROUND] = 1;
    input[owner + TIME_OF_DAY] = 0.25f;
    input[at + words[1]] = frame % 7; // signal bits
    input[at + words[2]] = wearer % 3; // motion level
    int root = at + words[3];
    input[root] = 1;
    input[root + 3] = wearer * 16;
    input[root + 5] = 1;
    input[root + 10] = 1;
    input[at + words[4]] = 0.5f * wearer; // the variable
    input[at + words[5]] = wearer == 1 ? 0 : -1; // clip 0 for one wearer, none for the others
    input[at + words[5] + 1] = 0.1f * (frame % 20);
    input[at + words[6]] = wearer == 2 ? 0 : 70000; // role 0, or none
    input[at + words[8]] = (frame / 60) % 2; // hold
  }

  @Test
  void sixHundredShapedFramesOfFiveWearersStayFinite() {
    int[] inWords = new int[9];
    int inStride = Renderer.nInputLayout(SECTIONS, inWords);
    assertEquals(inWords[7], inStride);
    int[] outWords = new int[12];
    int outStride = Renderer.nOutputLayout(handle, SECTIONS, outWords);
    assertEquals(outWords[9], outStride, Renderer.nError(handle));
    assertEquals(3, outWords[2]);
    assertEquals(2, outWords[4]);

    int wearers = 5;
    long[] ids = new long[wearers];
    for (int w = 0; w < wearers; ++w) ids[w] = 100 + w;
    float[] input = new float[wearers * inStride];
    float[] out = new float[wearers * outStride + 4];
    Arrays.fill(out, wearers * outStride, out.length, 77f);
    int textures = Renderer.nEffectTextureCount(handle);
    int framesWithEvents = 0;
    int framesWithQuads = 0;
    for (int frame = 0; frame < 600; ++frame) {
      for (int w = 0; w < wearers; ++w) writeRecord(input, w * inStride, inWords, w, frame);
      if (frame % 8 == 0) Renderer.nFireEffect(handle, ids[frame % wearers], "flurry");
      int bones =
          Renderer.nFrameWearersShaped(handle, 1.0 + frame / 60.0, ids, wearers, SECTIONS, input,
              1, out);
      assertEquals(outWords[0], bones, Renderer.nError(handle));
      assertFinite(Arrays.copyOf(out, wearers * outStride), "out float");
      for (int w = 0; w < wearers; ++w) {
        assertEquals(w % 2 == 1 ? 0f : -1f, out[w * outStride + outWords[7]],
            "colorway of wearer " + w + " in frame " + frame);
      }
      assertEquals(77f, out[wearers * outStride]);

      int events = Renderer.nEffectEvents(handle, null);
      int[] words = new int[EVENT_WORDS * events];
      float[] floats = new float[EVENT_FLOATS * events];
      assertEquals(events, Renderer.nEffectEvents(handle, words));
      assertEquals(events, Renderer.nEffectEventFloats(handle, floats));
      assertFinite(floats, "event float");
      if (events > 0) ++framesWithEvents;

      int quads = Renderer.nEffectGeometry(handle, VIEW, null);
      assertTrue(quads >= 0, Renderer.nError(handle));
      float[] geometry = new float[QUAD_FLOATS * quads];
      assertEquals(quads, Renderer.nEffectGeometry(handle, VIEW, geometry));
      assertFinite(geometry, "geometry float");
      for (int q = 0; q < quads; ++q) {
        assertTrue(geometry[QUAD_FLOATS * q] >= 0 && geometry[QUAD_FLOATS * q] < textures);
      }
      if (quads > 0) ++framesWithQuads;
    }
    assertTrue(framesWithEvents > 0);
    assertTrue(framesWithQuads > 0);
    assertEquals("", Renderer.nError(handle));
    assertTrue(Renderer.nWearerCount(handle) >= wearers);
  }

  @Test
  void hostFramesWriteTheTransformsAndOffsets() {
    int needed = Renderer.nWearerOutputStride(handle);
    assertTrue(needed > 0, Renderer.nError(handle));
    float[] parts = new float[2 * 12 + 1];
    writePart(parts, 0, 24, 0);
    writePart(parts, 12, 12, 0.3f);
    float[] out = new float[needed + 2];
    Arrays.fill(out, 77f);
    int bones = Renderer.nFrameF64(handle, 1.0, parts, 2, 1, 1, out);
    assertTrue(bones > 0, Renderer.nError(handle));
    assertTrue(12 * bones < needed);
    assertFinite(Arrays.copyOf(out, needed), "out float");
    assertArrayEquals(new float[] {77f, 77f}, Arrays.copyOfRange(out, needed, needed + 2));
    float[] exact = new float[needed];
    assertEquals(bones, Renderer.nFrame(handle, 1.05f, parts, 2, 1, 1, exact));
    // Extra floats and negative counts are no error: counts below 0 read nothing.
    assertEquals(bones, Renderer.nFrame(handle, 1.1f, new float[40], -3, -1, 0, exact));
    assertEquals("", Renderer.nError(handle));
  }

  @Test
  void refusedHostFramesLeaveTheClockTheRowsAndTheEvents() {
    // A batched wearer gets rows at 1.0; the host's own frame then fires an effect.
    float[] record = new float[PLAIN_STRIDE];
    record[IS_ON_GROUND] = 1;
    float[] batchOut = new float[Renderer.nWearerOutputStride(handle)];
    assertTrue(Renderer.nFrameWearers(handle, 1.0, new long[] {7}, 1, record, 0, 0, 1, batchOut)
        > 0);
    int needed = Renderer.nWearerOutputStride(handle);
    float[] parts = new float[2 * 12 + 1];
    for (int frame = 0; frame < 10; ++frame) {
      assertEquals(1, Renderer.nFireEffect(handle, HOST_WEARER, "flurry"));
      assertTrue(
          Renderer.nFrameF64(handle, 1.0 + 0.05 * frame, parts, 2, 1, 0, new float[needed]) > 0);
    }
    long rows = Renderer.nWearerCount(handle);
    int events = Renderer.nEffectEvents(handle, null);
    assertTrue(events > 0);

    // Forty seconds later every refused frame would have released wearer 7 and the events.
    Object[][] cases = {
      {parts, 2, 1, new float[needed - 1],
        "out holds " + (needed - 1) + " floats, the frame needs " + needed},
      {parts, Integer.MAX_VALUE, 1, new float[needed],
        "input holds fewer floats than its parts and queries"},
      {parts, 2, 2, new float[needed], "input holds fewer floats than its parts and queries"},
      {null, 1, 0, new float[needed], "input holds fewer floats than its parts and queries"},
      {parts, 2, 1, null, "out holds 0 floats, the frame needs " + needed},
    };
    for (Object[] c : cases) {
      assertEquals(-1, Renderer.nFrameF64(handle, 41.0, (float[]) c[0], (int) c[1], (int) c[2], 0,
          (float[]) c[3]), (String) c[4]);
      assertEquals(c[4], Renderer.nError(handle));
      assertEquals(-1, Renderer.nFrame(handle, 41.0f, (float[]) c[0], (int) c[1], (int) c[2], 0,
          (float[]) c[3]), (String) c[4]);
      assertEquals(rows, Renderer.nWearerCount(handle), (String) c[4]);
      assertEquals(events, Renderer.nEffectEvents(handle, null), (String) c[4]);
    }

    assertTrue(Renderer.nFrameF64(handle, 41.0, parts, 2, 1, 0, new float[needed]) > 0);
    assertTrue(Renderer.nWearerCount(handle) < rows);
  }

  @Test
  void batchedFramesRefuseBadCountsAndArraysBeforeAnythingMoves() {
    int stride = Renderer.nWearerOutputStride(handle);
    long[] two = {10, 11};
    float[] input = new float[2 * PLAIN_STRIDE];
    float[] out = new float[2 * stride];
    Object[][] plain = {
      {two, -1, input, 0, 0, out, "counts must not be negative"},
      {two, 2, input, -1, 0, out, "counts must not be negative"},
      {two, 2, input, 0, -5, out, "counts must not be negative"},
      {two, 3, input, 0, 0, out, "wearers holds 2 ids, the frame has 3 wearers"},
      {null, 1, input, 0, 0, out, "wearers holds 0 ids, the frame has 1 wearers"},
      {two, 2, Arrays.copyOf(input, 49), 0, 0, out, "input holds 49 floats, the wearers need 50"},
      {two, 2, input, 1, 0, out, "input holds 50 floats, the wearers need 74"},
      {two, 2, input, Integer.MAX_VALUE, Integer.MAX_VALUE, out,
        "input holds 50 floats, the wearers need 55834574872"},
      {two, 2, input, 0, 0, Arrays.copyOf(out, 2 * stride - 1),
        "out holds " + (2 * stride - 1) + " floats, the frame needs " + 2 * stride},
    };
    for (Object[] c : plain) {
      assertEquals(-1, Renderer.nFrameWearers(handle, 5.0, (long[]) c[0], (int) c[1],
          (float[]) c[2], (int) c[3], (int) c[4], 1, (float[]) c[5]), (String) c[6]);
      assertEquals(c[6], Renderer.nError(handle));
    }

    int[] seven = {0, 0, 0, 0, 0, 0, 0};
    int[] badRoot = {0, 0, 2, 0, 0, 0, 0, 0};
    int[] badVariables = {0, 0, 0, -1, 0, 0, 0, 0};
    int[] plainSections = {0, 0, 0, 0, 0, 0, 0, 0};
    Object[][] shaped = {
      {null, 2, "sections hold 0 ints, not 9"},
      {seven, 2, "sections hold 7 ints, not 9"},
      {badRoot, 2, "section root is 2, not 0 or 1"},
      {badVariables, 2, "section variables is -1, not a count"},
      {plainSections, -1, "counts must not be negative"},
      {plainSections, 3, "wearers holds 2 ids, the frame has 3 wearers"},
    };
    for (Object[] c : shaped) {
      assertEquals(-1, Renderer.nFrameWearersShaped(handle, 5.0, two, (int) c[1], (int[]) c[0],
          input, 1, out), (String) c[2]);
      assertEquals(c[2], Renderer.nError(handle));
    }
    assertEquals(0L, Renderer.nWearerCount(handle));

    // The shaped records add the three locators.
    int shapedStride = Renderer.nOutputLayout(handle, plainSections, null);
    assertEquals(stride + 36, shapedStride);
    float[] shapedOut = new float[2 * shapedStride];
    assertEquals(-1, Renderer.nFrameWearersShaped(handle, 5.0, two, 2, plainSections, input, 1,
        Arrays.copyOf(shapedOut, 2 * shapedStride - 1)));
    assertEquals("out holds " + (2 * shapedStride - 1) + " floats, the frame needs "
        + 2 * shapedStride, Renderer.nError(handle));
    assertEquals(0L, Renderer.nWearerCount(handle));
    assertTrue(Renderer.nFrameWearersShaped(handle, 5.0, two, 2, plainSections, input, 1,
        shapedOut) > 0);
    assertTrue(Renderer.nWearerCount(handle) >= 2);
  }

  @Test
  void anAimedFaultFailsExactlyOneShapedFrame() {
    int[] sections = {0, 0, 0, 0, 0, 0, 0, 0};
    long[] ids = {1};
    float[] input = new float[PLAIN_STRIDE];
    float[] out = new float[Renderer.nOutputLayout(handle, sections, null)];
    Renderer.nFault(handle);
    try {
      assertEquals(-2, Renderer.nFrameWearersShaped(handle, 1.0, ids, 1, sections, input, 1, out));
      assertEquals("the core failed on this frame", Renderer.nError(handle));
      assertTrue(Renderer.nFrameWearersShaped(handle, 1.1, ids, 1, sections, input, 1, out) > 0);
    } finally {
      Renderer.nFault(0L); // no later renderer on this thread inherits the aim
    }
  }

  @Test
  void aRendererWithoutWearerTablesHoldsNoRows() {
    long empty = Renderer.nCreate();
    try {
      assertEquals(0L, Renderer.nWearerBytes(empty));
      assertEquals(0L, Renderer.nWearerCount(empty));
      assertEquals(0, Renderer.nWearerOutputStride(empty));
    } finally {
      Renderer.nFree(empty);
    }
    assertEquals(0L, Renderer.nWearerCount(handle));
    float[] out = new float[3 * Renderer.nWearerOutputStride(handle)];
    assertTrue(Renderer.nFrameWearers(handle, 1.0, new long[] {4, 5, 6}, 3,
        new float[3 * PLAIN_STRIDE], 0, 0, 0, out) > 0);
    long rows = Renderer.nWearerCount(handle);
    assertEquals(0L, rows % 3);
    assertTrue(rows > 0);
    long bytes = Renderer.nWearerBytes(handle);
    assertEquals(0L, bytes % 3);
    assertTrue(bytes > 0);
    // A forgotten wearer's rows are released and count no more.
    assertTrue(Renderer.nForgetWearer(handle, 5));
    assertEquals(rows / 3 * 2, Renderer.nWearerCount(handle));
    assertEquals(bytes / 3 * 2, Renderer.nWearerBytes(handle));
  }

  @Test
  void inputLayoutWritesTheWordsThatFitAndThrowsOnBadSections() {
    int[] sections = {2, 3, 1, 4, 1, 1, 0, 0, 1};
    int[] words = new int[9];
    assertEquals(76, Renderer.nInputLayout(sections, words));
    assertArrayEquals(new int[] {27, 50, 51, 52, 64, 68, 70, 76, 75}, words);
    int[] four = {-1, -1, -1, -1};
    assertEquals(76, Renderer.nInputLayout(sections, four));
    assertArrayEquals(new int[] {27, 50, 51, 52}, four);
    assertEquals(76, Renderer.nInputLayout(sections, null));
    assertEquals(76, Renderer.nInputLayout(sections, new int[0]));
    int[] eight = Arrays.copyOf(sections, 8);
    assertEquals(75, Renderer.nInputLayout(eight, null)); // no hold

    CosmeticAssetTest.assertRefused(IllegalArgumentException.class,
        "sections hold 7 ints, not 9", () -> Renderer.nInputLayout(new int[7], words));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class,
        "sections hold 10 ints, not 9", () -> Renderer.nInputLayout(new int[10], words));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class,
        "sections hold 0 ints, not 9", () -> Renderer.nInputLayout(null, words));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class,
        "section variables is -1, not a count",
        () -> Renderer.nInputLayout(new int[] {0, 0, 0, -1, 0, 0, 0, 0}, words));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class,
        "section hold is 3, not 0 or 1",
        () -> Renderer.nInputLayout(new int[] {0, 0, 0, 0, 0, 0, 0, 0, 3}, words));
  }

  /** A geometry of `bones` bones in a chain, the first with one cube. */
  private static String chainGeometry(String name, int bones) {
    StringBuilder text = new StringBuilder();
    text.append("{\"format_version\":\"1.12.0\",\"minecraft:geometry\":[{\"description\":")
        .append("{\"identifier\":\"geometry.").append(name)
        .append("\",\"texture_width\":16,\"texture_height\":16},\"bones\":[");
    for (int b = 0; b < bones; ++b) {
      if (b > 0) text.append(',');
      text.append("{\"name\":\"").append(name).append(b).append("\",\"pivot\":[0,0,0]");
      if (b > 0) text.append(",\"parent\":\"").append(name).append(b - 1).append('"');
      if (b == 0) text.append(",\"cubes\":[{\"origin\":[0,0,0],\"size\":[2,2,2],\"uv\":[0,0]}]");
      text.append('}');
    }
    return text.append("]}]}").toString();
  }

  @Test
  void outputLayoutOfTenBonesTwoRunsAndThreeLocators() {
    long renderer = Renderer.nCreate();
    try {
      assertEquals(0, Renderer.nLoadCosmetic(renderer, 0, chainGeometry("hat", 6), "hat", null,
          0, 0), Renderer.nError(renderer));
      assertEquals(0, Renderer.nLoadCosmetic(renderer, 1, chainGeometry("aura", 4), "aura", null,
          0, 0), Renderer.nError(renderer));
      for (String locator : new String[] {"feet", "head", "tail"}) {
        assertTrue(Renderer.nLocatorId(renderer, locator) >= 0, Renderer.nError(renderer));
      }
      int[] sections = {2, 0, 0, 0, 1, 0, 1, 1};
      int[] words = new int[12];
      assertEquals(180, Renderer.nOutputLayout(renderer, sections, words));
      assertArrayEquals(new int[] {10, 2, 3, 1, 2, 120, 122, 158, 159, 180, 1, 179}, words);
      int[] five = new int[5];
      assertEquals(180, Renderer.nOutputLayout(renderer, sections, five));
      assertArrayEquals(new int[] {10, 2, 3, 1, 2}, five);
      assertEquals(180, Renderer.nOutputLayout(renderer, sections, null));
      assertEquals(122, Renderer.nWearerOutputStride(renderer));

      assertEquals(-1, Renderer.nOutputLayout(renderer, new int[] {0, 0, 0, 0, 5, 0, 0, 0},
          words));
      assertEquals("section play is 5, not 0 or 1", Renderer.nError(renderer));
    } finally {
      Renderer.nFree(renderer);
    }
  }
}
