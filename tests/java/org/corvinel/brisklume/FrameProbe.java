package org.corvinel.brisklume;

/** Test-only natives that exercise the library's export frame from a real JVM. */
final class FrameProbe {
  static { System.loadLibrary("brisklume_frame_probe"); }

  private FrameProbe() {}

  /** Mode 0 echoes the text, 1 fails with a bad argument, 2 faults inside the guard. */
  static native String nEcho(int mode, String text);

  static native int nCount(int mode, int value);

  /** Copies four ints out of the array, then fails with a bad argument (1) or a core failure. */
  static native int nFailWithPending(int[] array, int kind);

  static native String nIntern(String text);

  static native int nInternedCount();

  static native int[] nReadColors(int[] colors);

  static native int nWriteInts(int[] target, int count);

  /** Makes the next compile on the environment behind a MolangEnv handle fault in its guard. */
  static native void nFaultNextMolangCompile(long envHandle);

  /**
   * Makes slot 5 of a renderer a built-in model on sheet frame 1 of 2 (64 x 32 texels): one bone
   * posed to move by (10, 20, 30), glowing at level 200, holding a cube of size (4, 5, 6) at
   * (1, 2, 3).
   */
  static native void nInstallPosedCube(long rendererHandle);
}
