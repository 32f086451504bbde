package org.corvinel.brisklume;

/** Natives of a cosmetic renderer, as the host program declares them. */
final class Renderer {
  static { System.loadLibrary("brisklume_ffi"); }

  private Renderer() {}

  static native long nCreate();

  static native int nBundlePart(String names, int part);

  static native int[] nBundleControllers(String names);

  static native void nFree(long handle);

  static native String nError(long handle);

  static native int nLoadAsset(long handle, int slot, long asset);

  static native int nLoadEmote(long handle, int slot, int secondSlot, long asset);

  static native void nLoadPlayer(long handle, int slot, boolean slim);

  static native int nLoadCape(long handle, int slot, int frameWidth, int frameHeight,
      int textureWidth, int textureHeight, String textureName);

  static native int nLoadElytra(long handle, int slot, int frameWidth, int frameHeight,
      int textureWidth, int textureHeight, String textureName);

  static native int nLoadCosmetic(long handle, int slot, String geometry, String bodySlot,
      String follow, int textureWidth, int textureHeight);

  static native int nLoadAnimation(long handle, int slot, String animation);

  static native int nLoadControllers(long handle, int slot, String animation, String names,
      byte[] data, int[] sizes, String wanted);

  static native int nLayout(long handle);

  static native int nSetMotion(long handle, int level);

  static native int nSetPhysics(long handle, int mode, long wearer);

  static native int nSetRig(long handle, int rig);

  static native void nSetLightLevel(long handle, float level);

  static native void nPlay(long handle, int slot, double start);

  static native void nStop(long handle, int slot);

  static native void nSetScale(long handle, int slot, float scale);

  static native void nSetVisible(long handle, int slot, boolean visible);

  static native void nSetElytraPose(long handle, int slot, int kind, float value);

  static native void nClear(long handle, int slot);

  static native void nSetQuery(long handle, String name, float value);

  static native void nSetGamePart(long handle, String name, float pivotX, float pivotY,
      float pivotZ, float x, float y, float z, float rotationX, float rotationY, float rotationZ,
      float scaleX, float scaleY, float scaleZ);

  static native void nClearGameParts(long handle);

  static native void nSetSeedWearer(long handle, long wearer, long seed);

  static native int nSetSignalOverride(long handle, long target, int channel, float value);

  static native boolean nForgetWearer(long handle, long wearer);

  static native int nQueryId(long handle, String name);

  static native int nPartId(long handle, String name);

  static native int nHostVariableId(long handle, String name);

  static native int nLocatorId(long handle, String name);

  static native float[] nPartDelta(long handle, int slot, String bone);

  static native boolean nPartDeltaInto(long handle, int slot, String bone, float[] out);

  static native String nControllerState(long handle, int slot, long wearer, int controller,
      float[] elapsedOut);

  static native int nPose(long handle, float time);

  static native int nPoseF64(long handle, double time);

  static native void nFault(long handle);

  static native int nFrame(long handle, float time, float[] input, int parts, int queries,
      int space, float[] out);

  static native int nFrameF64(long handle, double time, float[] input, int parts, int queries,
      int space, float[] out);

  static native int nFrameWearers(long handle, double time, long[] wearers, int count,
      float[] input, int parts, int queries, int space, float[] out);

  static native int nFrameWearersShaped(long handle, double time, long[] wearers, int count,
      int[] sections, float[] input, int space, float[] out);

  static native int nInputLayout(int[] sections, int[] out);

  static native int nOutputLayout(long handle, int[] sections, int[] out);

  static native long nWearerBytes(long handle);

  static native long nWearerCount(long handle);

  static native int nWearerOutputStride(long handle);

  static native int nEffectEvents(long handle, int[] out);

  static native int nEffectEventFloats(long handle, float[] out);

  static native int nEffectGeometry(long handle, float[] view, float[] out);

  static native boolean nBreakRings(long handle, long wearer);

  static native boolean nHasEffects(long handle);

  static native int nEffectTextureCount(long handle);

  static native String nEffectTexture(long handle, int index, int[] slotOut);

  static native int nFireEffect(long handle, long wearer, String name);

  static native int nSetEffectColors(long handle, long wearer, int colorway, int[] slots,
      int[] rgb);

  static native long nEventKey(long seed, int kind, int index, int extra);

  static native long nEventWearer(long seed, int kind, int index);

  static native long nActorWearer(long seed, int kind);

  static native long nPairSeed(long a, long b, long c);

  static native int nBuildMesh(long handle, int space);

  static native int nBuild(long handle, float yaw, float pitch, float distance, float lookHeight,
      float width, float height, float time);

  static native int nBuildF64(long handle, float yaw, float pitch, float distance,
      float lookHeight, float width, float height, double time);

  static native int nBuildSkin(long handle);

  static native int nSkinBoneCount(long handle);

  static native float[] nPositions(long handle);

  static native float[] nUvs(long handle);

  static native int[] nColors(long handle);

  static native int[] nIndices(long handle);

  static native int[] nRuns(long handle);

  static native float[] nMeshPositions(long handle);

  static native float[] nMeshNormals(long handle);

  static native float[] nMeshUvs(long handle);

  static native byte[] nMeshGlow(long handle);

  static native int[] nMeshRuns(long handle);

  static native float[] nSkinPositions(long handle);

  static native float[] nSkinNormals(long handle);

  static native float[] nSkinUvs(long handle);

  static native byte[] nSkinGlow(long handle);

  static native int[] nSkinBones(long handle);

  static native int[] nSkinRuns(long handle);
}
