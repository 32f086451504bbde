package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The mesh builds of a renderer and the Java copies of the buffers they leave. */
class RendererOutputsTest {
  private static final float NEAR = 1e-5f;

  private long handle;

  @BeforeEach
  void createTheRenderer() {
    handle = Renderer.nCreate();
  }

  @AfterEach
  void freeTheRenderer() {
    Renderer.nFree(handle);
  }

  /** The player in slot 0 and the item bundle of tests/data in slot 2, playing. */
  private void loadThePlayerAndTheItem() {
    Renderer.nLoadPlayer(handle, 0, false);
    CosmeticAssetTest.loadPlayingItem(handle, 2);
  }

  private static void assertAllFinite(float[] values) {
    for (float value : values) assertTrue(Float.isFinite(value), Arrays.toString(values));
  }

  private static int[] runSlots(int[] runs, int wordsPerRun) {
    int[] slots = new int[runs.length / wordsPerRun];
    for (int r = 0; r < slots.length; ++r) slots[r] = runs[wordsPerRun * r];
    return slots;
  }

  @Test
  void everyCopyOfAnEmptyRendererIsAnEmptyArray() {
    assertEquals(0, Renderer.nSkinBoneCount(handle));
    assertEquals(0, Renderer.nPositions(handle).length);
    assertEquals(0, Renderer.nUvs(handle).length);
    assertEquals(0, Renderer.nColors(handle).length);
    assertEquals(0, Renderer.nIndices(handle).length);
    assertEquals(0, Renderer.nRuns(handle).length);
    assertEquals(0, Renderer.nMeshPositions(handle).length);
    assertEquals(0, Renderer.nMeshNormals(handle).length);
    assertEquals(0, Renderer.nMeshUvs(handle).length);
    assertEquals(0, Renderer.nMeshGlow(handle).length);
    assertEquals(0, Renderer.nMeshRuns(handle).length);
    assertEquals(0, Renderer.nSkinPositions(handle).length);
    assertEquals(0, Renderer.nSkinNormals(handle).length);
    assertEquals(0, Renderer.nSkinUvs(handle).length);
    assertEquals(0, Renderer.nSkinGlow(handle).length);
    assertEquals(0, Renderer.nSkinBones(handle).length);
    assertEquals(0, Renderer.nSkinRuns(handle).length);
    assertEquals(0, Renderer.nBuildSkin(handle));
    assertEquals(0, Renderer.nBuildMesh(handle, 0));
    assertEquals(0, Renderer.nBuildF64(handle, 0, 0, 50, 0, 200, 100, 1.0));
    assertEquals(0, Renderer.nIndices(handle).length);
  }

  @Test
  void posedBuildOfRealBundlesIsAPictureOfGreyTriangles() {
    loadThePlayerAndTheItem();
    int indexCount = Renderer.nBuildF64(handle, 30, 10, 80, 16, 320, 240, 1.5);
    assertTrue(indexCount > 0, "index count " + indexCount);
    assertEquals("", Renderer.nError(handle));

    float[] positions = Renderer.nPositions(handle);
    int vertices = positions.length / 2;
    assertAllFinite(positions);
    float[] uvs = Renderer.nUvs(handle);
    assertEquals(2 * vertices, uvs.length);
    assertAllFinite(uvs);
    int[] colors = Renderer.nColors(handle);
    assertEquals(vertices, colors.length);
    for (int color : colors) {
      assertEquals(0xFF, color >>> 24); // opaque
      int grey = color & 0xFF;
      assertEquals(grey * 0x010101, color & 0xFFFFFF); // grey
    }
    int[] indices = Renderer.nIndices(handle);
    assertEquals(indexCount, indices.length);
    for (int index : indices) assertTrue(index >= 0 && index < vertices, "index " + index);
    int[] runs = Renderer.nRuns(handle);
    assertEquals(0, runs.length % 3);
    int covered = 0;
    for (int r = 0; r < runs.length; r += 3) {
      assertTrue(runs[r] == 0 || runs[r] == 2, "slot " + runs[r]);
      assertEquals(covered, runs[r + 1]);
      covered += runs[r + 2];
    }
    assertEquals(indexCount, covered);

    // A twin renderer given the same moment as a 32-bit time builds the same picture.
    long first = handle;
    handle = Renderer.nCreate();
    try {
      loadThePlayerAndTheItem();
      assertEquals(indexCount, Renderer.nBuild(handle, 30, 10, 80, 16, 320, 240, 1.5f));
      assertArrayEquals(positions, Renderer.nPositions(handle));
      assertArrayEquals(colors, Renderer.nColors(handle));
      assertArrayEquals(indices, Renderer.nIndices(handle));
      assertArrayEquals(runs, Renderer.nRuns(handle));
    } finally {
      Renderer.nFree(handle);
      handle = first;
    }
  }

  @Test
  void meshAndSkinOfRealBundlesComeInQuadsWithRunsPerSlot() {
    loadThePlayerAndTheItem();
    assertEquals(0, Renderer.nPoseF64(handle, 0.75));
    int meshQuads = Renderer.nBuildMesh(handle, 1);
    assertTrue(meshQuads > 0);
    float[] meshPositions = Renderer.nMeshPositions(handle);
    assertEquals(12 * meshQuads, meshPositions.length);
    assertAllFinite(meshPositions);
    assertEquals(12 * meshQuads, Renderer.nMeshNormals(handle).length);
    assertEquals(8 * meshQuads, Renderer.nMeshUvs(handle).length);
    assertEquals(4 * meshQuads, Renderer.nMeshGlow(handle).length);
    int[] meshRuns = Renderer.nMeshRuns(handle);
    assertArrayEquals(new int[] {0, 2}, runSlots(meshRuns, 4));
    assertArrayEquals(new int[] {1, 0}, new int[] {meshRuns[3], meshRuns[7]}); // built in

    int skinQuads = Renderer.nBuildSkin(handle);
    assertTrue(skinQuads > 0);
    assertEquals(skinQuads, Renderer.nBuildSkin(handle)); // nothing moved the layout
    float[] skinPositions = Renderer.nSkinPositions(handle);
    assertEquals(12 * skinQuads, skinPositions.length);
    assertAllFinite(skinPositions);
    assertEquals(12 * skinQuads, Renderer.nSkinNormals(handle).length);
    assertEquals(8 * skinQuads, Renderer.nSkinUvs(handle).length);
    assertEquals(4 * skinQuads, Renderer.nSkinGlow(handle).length);
    int[] bones = Renderer.nSkinBones(handle);
    assertEquals(4 * skinQuads, bones.length);
    int boneCount = Renderer.nSkinBoneCount(handle);
    for (int bone : bones) assertTrue(bone >= 0 && bone < boneCount, "bone " + bone);
    int[] skinRuns = Renderer.nSkinRuns(handle);
    assertArrayEquals(new int[] {0, 2}, runSlots(skinRuns, 4));
    assertEquals(skinQuads, skinRuns[2] + skinRuns[6]);
  }

  @Test
  void handMadeCubeGivesItsWorkedValuesAndGlowCrossesWithItsSign() {
    FrameProbe.nInstallPosedCube(handle);
    assertEquals(6, Renderer.nBuildMesh(handle, 0));
    float[] positions = Renderer.nMeshPositions(handle);
    assertEquals(72, positions.length);
    assertArrayEquals(new float[] {11, 27, 33}, Arrays.copyOf(positions, 3), NEAR);
    assertArrayEquals(
        new float[] {0, 0, -1}, Arrays.copyOf(Renderer.nMeshNormals(handle), 3), NEAR);
    float[] uvs = Renderer.nMeshUvs(handle);
    assertEquals(48, uvs.length);
    assertArrayEquals(new float[] {0.0625f, 0.5f}, Arrays.copyOf(uvs, 2), NEAR);
    assertArrayEquals(new int[] {5, 0, 6, 1}, Renderer.nMeshRuns(handle));
    byte[] glow = Renderer.nMeshGlow(handle);
    assertEquals(24, glow.length);
    for (byte level : glow) assertEquals(-56, level); // level 200
    // Blocks: x / 16, -y / 16 + 1.5, -z / 16.
    assertEquals(6, Renderer.nBuildMesh(handle, 1));
    assertArrayEquals(
        new float[] {0.6875f, -0.1875f, -2.0625f},
        Arrays.copyOf(Renderer.nMeshPositions(handle), 3),
        NEAR);

    // The skin keeps model space and the first sheet frame; the frame moves it.
    assertEquals(6, Renderer.nBuildSkin(handle));
    assertEquals(1, Renderer.nSkinBoneCount(handle));
    assertArrayEquals(
        new float[] {1, 7, 3}, Arrays.copyOf(Renderer.nSkinPositions(handle), 3), NEAR);
    assertArrayEquals(
        new float[] {0.0625f, 0}, Arrays.copyOf(Renderer.nSkinUvs(handle), 2), NEAR);
    assertArrayEquals(new int[24], Renderer.nSkinBones(handle));
    assertArrayEquals(new int[] {5, 0, 6, 1}, Renderer.nSkinRuns(handle));
    byte[] skinGlow = Renderer.nSkinGlow(handle);
    assertNotNull(skinGlow);
    for (byte level : skinGlow) assertEquals(-56, level);
  }
}
