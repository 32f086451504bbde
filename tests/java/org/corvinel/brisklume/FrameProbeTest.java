package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import org.junit.jupiter.api.Test;

class FrameProbeTest {
  @Test
  void stringsCrossBothWaysWithNulAndSupplementaryCharacters() {
    for (String text : new String[] {"", "cape", "a\u0000b", "\u00e9\u65e5", "\ud83d\ude00!"}) {
      assertEquals(text, FrameProbe.nEcho(0, text));
    }
  }

  @Test
  void badArgumentsAndCoreFaultsBecomeTheAgreedExceptions() {
    IllegalArgumentException bad =
        assertThrows(IllegalArgumentException.class, () -> FrameProbe.nEcho(1, "x"));
    assertEquals("text x is unusable", bad.getMessage());
    IllegalStateException fault =
        assertThrows(IllegalStateException.class, () -> FrameProbe.nEcho(2, "x"));
    assertEquals("the probe core failed", fault.getMessage());

    assertEquals(42, FrameProbe.nCount(0, 42));
    assertThrows(IllegalArgumentException.class, () -> FrameProbe.nCount(1, 42));
    assertThrows(IllegalStateException.class, () -> FrameProbe.nCount(2, 42));
  }

  @Test
  void aPendingExceptionIsWhatTheCallerSees() {
    for (int kind : new int[] {1, 2}) {
      assertThrows(ArrayIndexOutOfBoundsException.class,
          () -> FrameProbe.nFailWithPending(new int[1], kind));
    }
  }

  @Test
  void customColoursAreReadAsUnsignedWords() {
    assertArrayEquals(new int[0], FrameProbe.nReadColors(null));
    assertArrayEquals(new int[0], FrameProbe.nReadColors(new int[0]));
    assertArrayEquals(
        new int[] {0, ~0x12345678}, FrameProbe.nReadColors(new int[] {-1, 0x12345678}));
  }

  @Test
  void intsAreWrittenIntoTheCallersArray() {
    int[] exact = new int[3];
    assertEquals(0, FrameProbe.nWriteInts(exact, 3));
    assertArrayEquals(new int[] {100, 101, 102}, exact);

    int[] longer = {7, 7, 7, 7};
    assertEquals(0, FrameProbe.nWriteInts(longer, 2));
    assertArrayEquals(new int[] {100, 101, 7, 7}, longer);

    assertEquals(0, FrameProbe.nWriteInts(null, 4));

    IllegalArgumentException shortTarget =
        assertThrows(IllegalArgumentException.class, () -> FrameProbe.nWriteInts(new int[3], 4));
    assertEquals("colors holds 3 ints, not 4", shortTarget.getMessage());
  }

  @Test
  void internedStringsAreSharedUntilTheCacheIsFull() {
    String first = FrameProbe.nIntern("state.idle");
    assertSame(first, FrameProbe.nIntern("state.idle"));
    assertEquals("state.idle", first);

    for (int i = 0; FrameProbe.nInternedCount() < 4096; i++) {
      FrameProbe.nIntern("filler " + i);
    }
    assertEquals(4096, FrameProbe.nInternedCount());
    String late = FrameProbe.nIntern("after the cache filled");
    String again = FrameProbe.nIntern("after the cache filled");
    assertEquals("after the cache filled", late);
    assertEquals(late, again);
    assertNotSame(late, again);
    assertEquals(4096, FrameProbe.nInternedCount());
    assertSame(first, FrameProbe.nIntern("state.idle"));
  }
}
