package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MolangTest {
  private long env;
  private final List<Long> lenientEnvs = new ArrayList<>();
  private final List<Long> runtimes = new ArrayList<>();

  @BeforeEach
  void createEnvironment() {
    env = MolangEnv.nCreate(true);
  }

  @AfterEach
  void freeEverything() {
    for (long runtime : runtimes) MolangRuntime.nFree(runtime);
    if (env != 0) MolangEnv.nFree(env);
    for (long lenient : lenientEnvs) MolangEnv.nFree(lenient);
  }

  private long lenientEnv() {
    long handle = MolangEnv.nCreate(false);
    lenientEnvs.add(handle);
    return handle;
  }

  private long runtime(long seed) {
    return runtime(env, seed);
  }

  private long runtime(long environment, long seed) {
    long handle = MolangRuntime.nCreate(environment, seed);
    runtimes.add(handle);
    return handle;
  }

  private float evaluate(long runtime, int program, double time) {
    float[] out = new float[1];
    assertEquals(
        0, MolangRuntime.nEvaluate(runtime, new int[] {program}, 1, null, time, out, null));
    return out[0];
  }

  @Test
  void programNumbersCountOnlySuccessfulCompiles() {
    assertEquals(0, MolangEnv.nCompile(env, "1 + 2"));
    IllegalArgumentException error = assertThrows(
        IllegalArgumentException.class, () -> MolangEnv.nCompile(env, "x".repeat(4097)));
    assertEquals("molang: longer than 4096 characters", error.getMessage());
    assertThrows(IllegalArgumentException.class, () -> MolangEnv.nCompile(env, "1 +"));
    assertEquals(1, MolangEnv.nCompile(env, ""));
    long runtime = runtime(7);
    assertEquals(3.0f, evaluate(runtime, 0, 0.0));
    assertEquals(0.0f, evaluate(runtime, 1, 0.0));
  }

  @Test
  void aNullSourceIsABadArgument() {
    IllegalArgumentException error =
        assertThrows(IllegalArgumentException.class, () -> MolangEnv.nCompile(env, null));
    assertEquals("source is not a string", error.getMessage());
  }

  @Test
  void namesAreFoundWhateverTheirCaseAndPrefix() {
    MolangEnv.nCompile(env, "query.speed * v.Height + q.other");
    assertEquals(2, MolangEnv.nQueryCount(env));
    assertEquals(1, MolangEnv.nVariableCount(env));
    int speed = MolangEnv.nQueryId(env, "q.speed");
    assertTrue(speed >= 0);
    assertEquals(speed, MolangEnv.nQueryId(env, "Query.Speed"));
    assertEquals(speed, MolangEnv.nQueryId(env, "SPEED"));
    assertEquals(0, MolangEnv.nVariableId(env, "variable.height"));
    assertEquals(0, MolangEnv.nVariableId(env, "V.HEIGHT"));
    assertEquals(-1, MolangEnv.nQueryId(env, "q.missing"));
    assertEquals(-1, MolangEnv.nQueryId(env, null));
    assertEquals(-1, MolangEnv.nVariableId(env, "q.speed"));
  }

  @Test
  void lenientCompilesCollectEachWarningOnce() {
    long lenient = lenientEnv();
    assertEquals("", MolangEnv.nWarnings(lenient));
    MolangEnv.nCompile(lenient, "math.wobble(1)");
    MolangEnv.nCompile(lenient, "math.wobble(2) + query.anything");
    String[] lines = MolangEnv.nWarnings(lenient).split("\n", -1);
    assertEquals(1, lines.length, String.join("|", lines));
    assertTrue(lines[0].startsWith("unknown function: "), lines[0]);
    assertThrows(IllegalArgumentException.class, () -> MolangEnv.nCompile(env, "math.wobble(1)"));
    assertEquals("", MolangEnv.nWarnings(env));
  }

  @Test
  void queriesAndRandomnessFollowTheCall() {
    int program = MolangEnv.nCompile(env, "q.a * 10 + math.random(0, 1)");
    long runtime = runtime(99);
    float[] out = new float[1];
    boolean[] aborted = {true};
    MolangRuntime.nEvaluate(runtime, new int[] {program}, 1, new float[] {2}, 1.00, out, aborted);
    float first = out[0];
    assertTrue(first >= 20 && first < 21, Float.toString(first));
    assertArrayEquals(new boolean[] {false}, aborted);
    MolangRuntime.nEvaluate(runtime, new int[] {program}, 1, new float[] {2}, 1.04, out, null);
    assertEquals(first, out[0]);
    float[] later = new float[8];
    for (int i = 0; i < later.length; i++) {
      MolangRuntime.nEvaluate(
          runtime, new int[] {program}, 1, new float[] {2}, 1.05 + i, out, null);
      later[i] = out[0];
    }
    boolean changed = false;
    for (float value : later) changed |= value != first;
    assertTrue(changed, "later twentieths of a second draw other numbers");
    MolangRuntime.nEvaluate(runtime, new int[] {program}, 1, null, 1.00, out, null);
    assertTrue(out[0] >= 0 && out[0] < 1, "absent query reads 0");
  }

  @Test
  void badArraysFailWithoutThrowingOfTheirOwn() {
    int program = MolangEnv.nCompile(env, "v.x = v.x + 1");
    long runtime = runtime(1);
    float[] out = {42, 42};
    assertEquals(0, MolangRuntime.nEvaluate(runtime, new int[] {program}, 0, null, 0, out, null));
    assertEquals(0, MolangRuntime.nEvaluate(runtime, new int[] {program}, -5, null, 0, out, null));
    assertArrayEquals(new float[] {42, 42}, out);
    assertEquals(-1, MolangRuntime.nEvaluate(runtime, null, 0, null, 0, out, null));
    assertEquals(-1, MolangRuntime.nEvaluate(runtime, new int[] {program}, 1, null, 0, null, null));
    assertEquals(-1, MolangRuntime.nInitialize(runtime, null, 0));
    assertThrows(ArrayIndexOutOfBoundsException.class,
        () -> MolangRuntime.nEvaluate(runtime, new int[] {program}, 2, null, 0, out, null));
    int x = MolangEnv.nVariableId(env, "v.x");
    float before = MolangRuntime.nVariable(runtime, x);
    assertThrows(ArrayIndexOutOfBoundsException.class,
        ()
            -> MolangRuntime.nEvaluate(
                runtime, new int[] {program, program}, 2, null, 0, new float[1], null));
    assertEquals(
        before + 2, MolangRuntime.nVariable(runtime, x), "the programs ran before the copy failed");
  }

  @Test
  void aShortAbortedArrayFailsAfterTheResultsAreWritten() {
    int program = MolangEnv.nCompile(env, "v.x = v.x + 1");
    long runtime = runtime(1);
    float[] out = new float[2];
    boolean[] aborted = new boolean[1];
    assertThrows(ArrayIndexOutOfBoundsException.class,
        () -> MolangRuntime.nEvaluate(runtime, new int[] {program, program}, 2, null, 0, out,
            aborted));
    assertArrayEquals(new float[] {1, 2}, out);
    assertEquals(2.0f, MolangRuntime.nVariable(runtime, 0));
  }

  @Test
  void queryValuesAreReplacedByEachEvaluateAndEmptiedByInitialize() {
    int sum = MolangEnv.nCompile(env, "(q.a ?? 100) + (q.b ?? 1000)");
    int record = MolangEnv.nCompile(env, "v.seen = (q.a ?? 100) + (q.b ?? 1000)");
    assertEquals(0, MolangEnv.nQueryId(env, "q.a"));
    assertEquals(1, MolangEnv.nQueryId(env, "q.b"));
    long runtime = runtime(1);
    float[] out = new float[1];
    MolangRuntime.nEvaluate(runtime, new int[] {sum}, 1, new float[] {2, 3}, 0, out, null);
    assertEquals(5.0f, out[0]);
    // q.b lies beyond the array: not provided.
    MolangRuntime.nEvaluate(runtime, new int[] {sum}, 1, new float[] {2}, 0, out, null);
    assertEquals(1002.0f, out[0]);
    MolangRuntime.nEvaluate(runtime, new int[] {sum}, 1, new float[] {Float.NaN, 3}, 0, out, null);
    assertEquals(103.0f, out[0]);
    MolangRuntime.nEvaluate(runtime, new int[] {sum}, 1, new float[] {2, 3}, 0, out, null);
    assertEquals(0, MolangRuntime.nInitialize(runtime, new int[] {record}, 1));
    assertEquals(1100.0f, MolangRuntime.nVariable(runtime, MolangEnv.nVariableId(env, "v.seen")));
  }

  @Test
  void timesThatAreNotFiniteDrawAsTimeZeroAndNegativeTimesKeepTheirTwentieths() {
    int program = MolangEnv.nCompile(env, "math.random(0, 1)");
    long runtime = runtime(5);
    float atZero = evaluate(runtime, program, 0.0);
    assertEquals(atZero, evaluate(runtime, program, Double.NaN));
    assertEquals(atZero, evaluate(runtime, program, Double.POSITIVE_INFINITY));
    assertEquals(atZero, evaluate(runtime, program, Double.NEGATIVE_INFINITY));
    float justBefore = evaluate(runtime, program, -0.01);
    assertEquals(justBefore, evaluate(runtime, program, -0.04));
    assertNotEquals(atZero, justBefore, "-0.01 s lies in the twentieth before time 0");
    assertEquals(evaluate(runtime, program, 1e300), evaluate(runtime, program, 1e301));
  }

  @Test
  void variablesSurviveCallsAndIgnoreIndexesOutOfRange() {
    int program = MolangEnv.nCompile(env, "v.count = v.count + 1");
    long runtime = runtime(1);
    assertEquals(0, MolangRuntime.nInitialize(runtime, new int[] {program, program}, 2));
    assertEquals(2.0f, MolangRuntime.nVariable(runtime, 0));
    MolangRuntime.nSetVariable(runtime, 0, 10);
    assertEquals(11.0f, evaluate(runtime, program, 0));
    MolangRuntime.nSetVariable(runtime, -1, 5);
    MolangRuntime.nSetVariable(runtime, 70000, 5);
    assertEquals(0.0f, MolangRuntime.nVariable(runtime, -1));
    assertEquals(0.0f, MolangRuntime.nVariable(runtime, 70000));
    assertEquals(0.0f, MolangRuntime.nVariable(runtime, 1));
    MolangRuntime.nReset(runtime);
    assertEquals(0.0f, MolangRuntime.nVariable(runtime, 0));

    int later = MolangEnv.nCompile(env, "v.fresh + 3");
    assertEquals(3.0f, evaluate(runtime, later, 0));
    MolangRuntime.nSetVariable(runtime, MolangEnv.nVariableId(env, "v.fresh"), 4);
    assertEquals(7.0f, evaluate(runtime, later, 0));
  }

  @Test
  void tempsAreSharedWithinABatchAndClearedBetweenBatches() {
    int set = MolangEnv.nCompile(env, "t.x = 5");
    int read = MolangEnv.nCompile(env, "return t.x");
    long runtime = runtime(1);
    float[] out = new float[2];
    assertEquals(0, MolangRuntime.nEvaluate(runtime, new int[] {set, read}, 2, null, 0, out, null));
    assertArrayEquals(new float[] {5, 5}, out);
    assertEquals(0.0f, evaluate(runtime, read, 0));
  }

  @Test
  void budgetsAbortAndUnknownProgramsReadZero() {
    long lenient = lenientEnv();
    // 600 assignments of four nodes each need 2400 steps: more than one run may take.
    int heavy = MolangEnv.nCompile(lenient, "v.x = v.x + 1;".repeat(600));
    long runtime = runtime(lenient, 3);
    float[] out = {9, 9, 9};
    boolean[] aborted = new boolean[3];
    assertEquals(2,
        MolangRuntime.nEvaluate(runtime, new int[] {heavy, heavy, 12345}, 3, null, 0, out, aborted));
    assertArrayEquals(new float[] {0, 0, 0}, out);
    assertArrayEquals(new boolean[] {true, true, false}, aborted);
  }

  @Test
  void aRuntimeKeepsItsEnvironmentAlive() {
    int program = MolangEnv.nCompile(env, "40 + 2");
    long runtime = runtime(1);
    MolangEnv.nFree(env);
    env = 0;
    assertEquals(42.0f, evaluate(runtime, program, 0));
  }

  @Test
  void aFaultInACompileLeavesTheEnvironmentUsable() {
    assertEquals(0, MolangEnv.nCompile(env, "7"));
    FrameProbe.nFaultNextMolangCompile(env);
    IllegalStateException fault =
        assertThrows(IllegalStateException.class, () -> MolangEnv.nCompile(env, "1"));
    assertEquals("the MoLang core failed", fault.getMessage());
    // The program that failed to be kept took no number.
    assertEquals(1, MolangEnv.nCompile(env, "8"));
    assertEquals(8.0f, evaluate(runtime(1), 1, 0.0));
  }

  @Test
  void freeingANullHandleDoesNothing() {
    MolangEnv.nFree(0);
    MolangRuntime.nFree(0);
  }

  @Test
  void runtimesEvaluateOnSeveralThreadsWhileAnotherCompiles() throws Exception {
    int program = MolangEnv.nCompile(env, "v.n = v.n + 1; return v.n * 2");
    ExecutorService pool = Executors.newFixedThreadPool(4);
    try {
      List<Future<Float>> results = new ArrayList<>();
      for (int t = 0; t < 3; t++) {
        results.add(pool.submit(() -> {
          long runtime = MolangRuntime.nCreate(env, 5);
          float[] out = new float[1];
          for (int i = 0; i < 2000; i++) {
            MolangRuntime.nEvaluate(runtime, new int[] {program}, 1, null, i, out, null);
          }
          MolangRuntime.nFree(runtime);
          return out[0];
        }));
      }
      Future<Integer> compiles = pool.submit(() -> {
        int last = -1;
        for (int i = 0; i < 200; i++) last = MolangEnv.nCompile(env, "v.extra + " + i);
        return last;
      });
      for (Future<Float> result : results) assertEquals(4000.0f, result.get(60, TimeUnit.SECONDS));
      assertNotEquals(-1, (int) compiles.get(60, TimeUnit.SECONDS));
    } finally {
      pool.shutdownNow();
    }
  }
}
