package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The effect natives of a renderer holding the player (slot 0) and the item bundle in slots 2
 * and 5, whose named effect "flurry" the host's own player fires every frame.
 */
class RendererEffectsTest {
  private static final long HOST_WEARER = -1L; // all 64 bits set
  private static final float[] VIEW = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  private static final int QUAD_FLOATS = 27;

  private long handle;

  @BeforeEach
  void loadThePlayerAndTwoItems() {
    handle = Renderer.nCreate();
    Renderer.nLoadPlayer(handle, 0, false);
    CosmeticAssetTest.loadPlayingItem(handle, 2, 5);
  }

  @AfterEach
  void freeTheRenderer() {
    Renderer.nFree(handle);
  }

  private void runFramesFiring(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      assertEquals(1, Renderer.nFireEffect(handle, HOST_WEARER, "flurry"));
      assertEquals(0, Renderer.nPoseF64(handle, 1.0 + 0.05 * frame));
    }
  }

  @Test
  void eventsAndGeometryOfManyFramesAreFinite() {
    assertTrue(Renderer.nHasEffects(handle));
    int textures = Renderer.nEffectTextureCount(handle);
    for (int frame = 0; frame < 60; ++frame) {
      runFramesFiring(1);
      int events = Renderer.nEffectEvents(handle, null);
      assertEquals(events, Renderer.nEffectEventFloats(handle, null));
      int[] words = new int[6 * events];
      float[] floats = new float[5 * events];
      assertEquals(events, Renderer.nEffectEvents(handle, words));
      assertEquals(events, Renderer.nEffectEventFloats(handle, floats));
      for (int i = 0; i < events; ++i) {
        int slot = words[6 * i + 1];
        assertTrue(slot == 2 || slot == 5, "slot " + slot);
      }
      for (float value : floats) assertTrue(Float.isFinite(value));

      int quads = Renderer.nEffectGeometry(handle, VIEW, null);
      assertTrue(quads >= 0, Renderer.nError(handle));
      float[] out = new float[QUAD_FLOATS * quads];
      assertEquals(quads, Renderer.nEffectGeometry(handle, VIEW, out));
      for (int q = 0; q < quads; ++q) {
        assertTrue(out[QUAD_FLOATS * q] >= 0 && out[QUAD_FLOATS * q] < textures);
      }
      for (float value : out) assertTrue(Float.isFinite(value));
    }
    assertEquals("", Renderer.nError(handle));
  }

  @Test
  void eventCopiesTakeWholeEvents() {
    runFramesFiring(10);
    int events = Renderer.nEffectEvents(handle, null);
    assertTrue(events > 0);
    int[] all = new int[6 * events];
    Renderer.nEffectEvents(handle, all);

    int[] short1 = new int[5];
    Arrays.fill(short1, 77);
    assertEquals(events, Renderer.nEffectEvents(handle, short1));
    assertArrayEquals(new int[] {77, 77, 77, 77, 77}, short1);

    int[] oneAndABit = new int[8];
    Arrays.fill(oneAndABit, 77);
    assertEquals(events, Renderer.nEffectEvents(handle, oneAndABit));
    assertArrayEquals(Arrays.copyOf(all, 6), Arrays.copyOf(oneAndABit, 6));
    assertEquals(77, oneAndABit[6]);

    float[] four = {9, 9, 9, 9};
    assertEquals(events, Renderer.nEffectEventFloats(handle, four));
    assertArrayEquals(new float[] {9, 9, 9, 9}, four);
  }

  @Test
  void geometryChecksTheViewAndTheOutArray() {
    runFramesFiring(10);
    assertEquals(-1, Renderer.nEffectGeometry(handle, null, null));
    assertEquals("view holds 0 floats, not 12", Renderer.nError(handle));
    assertEquals(-1, Renderer.nEffectGeometry(handle, Arrays.copyOf(VIEW, 11), null));
    assertEquals("view holds 11 floats, not 12", Renderer.nError(handle));

    int quads = Renderer.nEffectGeometry(handle, VIEW, null);
    assertTrue(quads > 0, Renderer.nError(handle));
    int needed = QUAD_FLOATS * quads;
    assertEquals(-1, Renderer.nEffectGeometry(handle, VIEW, new float[needed - 1]));
    assertEquals(
        "out holds " + (needed - 1) + " floats, the frame needs " + needed,
        Renderer.nError(handle));

    float[] roomy = new float[needed + 3];
    Arrays.fill(roomy, -5.0f);
    assertEquals(quads, Renderer.nEffectGeometry(handle, VIEW, roomy));
    assertEquals(-5.0f, roomy[needed]);
    float[] exact = new float[needed];
    assertEquals(quads, Renderer.nEffectGeometry(handle, VIEW, exact));
    assertArrayEquals(Arrays.copyOf(roomy, needed), exact);
  }

  @Test
  void effectTexturesAreNumberedBySlot() {
    assertEquals(4, Renderer.nEffectTextureCount(handle));
    int[] slot = {-9};
    String first = Renderer.nEffectTexture(handle, 0, slot);
    assertEquals(2, slot[0]);
    String trail = Renderer.nEffectTexture(handle, 1, slot);
    assertEquals(2, slot[0]);
    assertSame(first, Renderer.nEffectTexture(handle, 2, slot));
    assertEquals(5, slot[0]);
    assertSame(trail, Renderer.nEffectTexture(handle, 3, new int[0]));
    assertSame(trail, Renderer.nEffectTexture(handle, 3, null));
    assertNull(Renderer.nEffectTexture(handle, 4, slot));
    assertNull(Renderer.nEffectTexture(handle, -1, slot));
    assertEquals(5, slot[0]);
  }

  @Test
  void firingAndColoursRefuseBadArguments() {
    assertEquals(1, Renderer.nFireEffect(handle, 7L, "ring"));
    assertEquals(0, Renderer.nFireEffect(handle, 7L, "no such effect"));
    assertEquals(-1, Renderer.nFireEffect(handle, 7L, null));
    assertEquals("the effect name is not a string", Renderer.nError(handle));

    assertEquals(0, Renderer.nSetEffectColors(handle, 7L, 1, new int[] {3}, new int[] {-1}));
    assertEquals(0, Renderer.nSetEffectColors(handle, 7L, -1, null, new int[0]));
    assertEquals(-1, Renderer.nSetEffectColors(handle, 7L, -2, null, null));
    assertEquals("no colorway -2", Renderer.nError(handle));
    assertEquals(-1, Renderer.nSetEffectColors(handle, 7L, 0, new int[] {1, 2}, new int[] {3}));
    assertEquals("2 custom slots for 1 colors", Renderer.nError(handle));
    assertEquals(-1, Renderer.nSetEffectColors(handle, 7L, 0, new int[] {256}, new int[] {3}));
    assertEquals("no palette slot 256", Renderer.nError(handle));
    assertEquals(-1, Renderer.nSetEffectColors(handle, 7L, 0, new int[] {-1}, new int[] {3}));
    assertEquals("no palette slot -1", Renderer.nError(handle));
  }

  @Test
  void ringBreaksNeedAWearerWithRows() {
    runFramesFiring(3);
    assertFalse(Renderer.nBreakRings(handle, 12345L));
    Renderer.nBreakRings(handle, HOST_WEARER);
    assertEquals("", Renderer.nError(handle));
  }

  @Test
  void idsMatchTheirPublishedValues() {
    assertEquals(0x37B49E8E09628F6EL, Renderer.nEventWearer(0, 0, 0));
    assertEquals(0x37B49E8E09628F6EL, Renderer.nEventKey(0, 0, 0, 0));
    assertEquals(0x38E70E6638B4AB9CL, Renderer.nEventKey(0, 0, 0, 1));
    assertEquals(0x5FC059BFE931D94CL, Renderer.nActorWearer(0, 0));
    assertEquals(0x127669AD5A7D4ED6L, Renderer.nPairSeed(1, 2, 3));
    assertEquals(0x127669AD5A7D4ED6L, Renderer.nPairSeed(2, 1, 3));
    // Kinds keep their low 8 bits; longs are unsigned.
    assertEquals(Renderer.nEventWearer(0, 0, 0), Renderer.nEventWearer(0, 256, 0));
    assertEquals(Renderer.nActorWearer(5, 1), Renderer.nActorWearer(5, 257));
    assertEquals(Renderer.nPairSeed(-1L, 1L, 0), Renderer.nPairSeed(1L, -1L, 0));
  }
}
