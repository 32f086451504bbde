package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The settings, slot state, host inputs, ids and questions of a renderer holding the player
 * (slot 0), a cape sheet of four frames (slot 1) and the item bundle (slot 2).
 */
class RendererStateTest {
  private static final int ITEM = 2;
  private static final long HOST_WEARER = -1L; // all 64 bits set

  private long handle;

  @BeforeEach
  void loadThePlayerACapeAndTheItem() {
    handle = Renderer.nCreate();
    Renderer.nLoadPlayer(handle, 0, false);
    assertEquals(4, Renderer.nLoadCape(handle, 1, 64, 32, 64, 128, "cape.sheet"));
    long asset =
        CosmeticAsset.nParse(
            CosmeticAssetTest.itemBundle(), 1, 5L, CosmeticAssetTest.ITEM_CAPABILITIES);
    try {
      assertEquals(0, Renderer.nLoadAsset(handle, ITEM, asset), Renderer.nError(handle));
    } finally {
      CosmeticAsset.nFree(asset);
    }
  }

  @AfterEach
  void freeTheRenderer() {
    Renderer.nFree(handle);
  }

  @Test
  void settingsRefuseNegativeIntsShowingTheirSign() {
    assertEquals(0, Renderer.nSetMotion(handle, 1));
    assertEquals(-1, Renderer.nSetMotion(handle, -1));
    assertEquals("no motion -1", Renderer.nError(handle));
    assertEquals(-1, Renderer.nSetMotion(handle, 3));
    assertEquals("no motion 3", Renderer.nError(handle));

    assertEquals(0, Renderer.nSetPhysics(handle, 1, 5L));
    assertEquals(-1, Renderer.nSetPhysics(handle, -2, 5L));
    assertEquals("no physics mode -2", Renderer.nError(handle));

    assertEquals(0, Renderer.nSetRig(handle, 2));
    assertEquals(-1, Renderer.nSetRig(handle, 1));
    assertEquals("no rig 1", Renderer.nError(handle));
    assertEquals(-1, Renderer.nSetRig(handle, -3));
    assertEquals("no rig -3", Renderer.nError(handle));

    assertEquals(0, Renderer.nSetSignalOverride(handle, 5L, 22, 1.0f));
    assertEquals(-1, Renderer.nSetSignalOverride(handle, 5L, -1, 1.0f));
    assertEquals("no signal -1", Renderer.nError(handle));
    assertEquals(-1, Renderer.nSetSignalOverride(handle, 5L, 23, 1.0f));
    assertEquals("no signal 23", Renderer.nError(handle));

    Renderer.nSetLightLevel(handle, 7.0f);
    assertEquals("no signal 23", Renderer.nError(handle)); // successes leave the text
  }

  @Test
  void slotSettersAndTheLayoutTheyMove() {
    int layout = Renderer.nLayout(handle);
    Renderer.nPlay(handle, ITEM, 0.5);
    Renderer.nStop(handle, ITEM);
    Renderer.nSetScale(handle, ITEM, 2.0f);
    Renderer.nSetVisible(handle, 1, true);
    assertEquals(layout, Renderer.nLayout(handle));
    Renderer.nSetVisible(handle, 1, false);
    assertEquals(layout + 1, Renderer.nLayout(handle));
    Renderer.nSetElytraPose(handle, 5, 2, 0.5f);
    assertEquals(layout + 2, Renderer.nLayout(handle));
    Renderer.nClear(handle, 5);
    assertEquals(layout + 3, Renderer.nLayout(handle));
    assertEquals("", Renderer.nError(handle));

    // A negative slot is its 32 bits unsigned.
    Renderer.nClear(handle, -1);
    assertEquals("no slot 4294967295, the last is 255", Renderer.nError(handle));
    Renderer.nPlay(handle, 256, 0.0);
    assertEquals("no slot 256, the last is 255", Renderer.nError(handle));
    assertEquals(layout + 3, Renderer.nLayout(handle));
  }

  @Test
  void namesAndIds() {
    // A null name is the empty name where no message can be given ...
    assertEquals(Renderer.nQueryId(handle, ""), Renderer.nQueryId(handle, null));
    assertEquals(Renderer.nPartId(handle, ""), Renderer.nPartId(handle, null));
    Renderer.nSetQuery(handle, null, 0.5f);
    Renderer.nSetGamePart(handle, null, 0, 24, 0, 0, 24, 0, 0, 0, 0, 1, 1, 1);
    Renderer.nClearGameParts(handle);
    assertEquals(1, Renderer.nPartId(handle, "head"));

    // ... and refused where one can.
    assertEquals(-1, Renderer.nHostVariableId(handle, null));
    assertEquals("the variable name is not a string", Renderer.nError(handle));
    assertEquals(-1, Renderer.nLocatorId(handle, null));
    assertEquals("the locator name is not a string", Renderer.nError(handle));

    int speed = Renderer.nHostVariableId(handle, "v.speed");
    assertEquals(speed, Renderer.nHostVariableId(handle, "speed"));
    int scarf = Renderer.nLocatorId(handle, "scarf_end");
    assertTrue(scarf >= 0, Renderer.nError(handle));
    assertEquals(scarf, Renderer.nLocatorId(handle, "scarf_end"));
    assertEquals(scarf + 1, Renderer.nLocatorId(handle, "head"));
    assertEquals(-1, Renderer.nLocatorId(handle, "x"));
    assertEquals("no locator `x`", Renderer.nError(handle));

    Renderer.nSetSeedWearer(handle, 7L, 9L);
    Renderer.nSetSeedWearer(handle, 7L, 7L);
    assertFalse(Renderer.nForgetWearer(handle, 7L));
  }

  @Test
  void questionsAfterPosing() {
    Renderer.nPlay(handle, ITEM, 0.0);
    assertEquals(0, Renderer.nPose(handle, 1.0f));
    assertEquals(0, Renderer.nPoseF64(handle, 1.5));

    float[] delta = Renderer.nPartDelta(handle, ITEM, "scarf");
    assertNotNull(delta);
    assertEquals(9, delta.length);
    assertNull(Renderer.nPartDelta(handle, ITEM, null));
    assertNull(Renderer.nPartDelta(handle, -1, "scarf"));

    float[] into = new float[9];
    assertTrue(Renderer.nPartDeltaInto(handle, ITEM, "scarf", into));
    assertArrayEquals(delta, into);
    assertFalse(Renderer.nPartDeltaInto(handle, ITEM, "scarf", new float[8]));
    assertFalse(Renderer.nPartDeltaInto(handle, ITEM, "scarf", null));
    assertFalse(Renderer.nPartDeltaInto(handle, ITEM, null, into));

    float[] elapsed = {-1.0f};
    assertEquals("default", Renderer.nControllerState(handle, ITEM, HOST_WEARER, 0, elapsed));
    assertTrue(elapsed[0] >= 0.0f);
    assertNull(Renderer.nControllerState(handle, ITEM, HOST_WEARER, 0, null));
    assertNull(Renderer.nControllerState(handle, ITEM, HOST_WEARER, -1, elapsed));
    assertNull(Renderer.nControllerState(handle, -1, HOST_WEARER, 0, elapsed));
    assertNull(Renderer.nControllerState(handle, ITEM, 12345L, 0, elapsed));
    // A short array: the write fails and its exception reaches the caller.
    assertThrows(
        ArrayIndexOutOfBoundsException.class,
        () -> Renderer.nControllerState(handle, ITEM, HOST_WEARER, 0, new float[0]));

    assertTrue(Renderer.nForgetWearer(handle, HOST_WEARER));
    assertNull(Renderer.nControllerState(handle, ITEM, HOST_WEARER, 0, elapsed));
    assertEquals("", Renderer.nError(handle));
  }

  @Test
  void theFaultHookLeavesOtherCallsAlone() {
    Renderer.nFault(handle);
    try {
      assertEquals(0, Renderer.nPose(handle, 1.0f));
      assertEquals("", Renderer.nError(handle));
    } finally {
      Renderer.nFault(0L); // no later renderer on this thread inherits the aim
    }
  }
}
