#!/usr/bin/env python3
"""Plays the campaign in the Release simulator over many seeds and writes the tables.

    tools/sim/campaign_table.py [--sim build/bin/flakton-sim] [--seeds 10] [--skills 1,2,3]
                                [--jobs 6] [--out docs/campaign-table.md]
    tools/sim/campaign_table.py --probe LEVEL308 LEVEL306 ... [--skills 1,2] [--seeds 10]
                                [--gunners auto,none]

The first form plays every episode as the shell does (flakton-sim --campaign, gunner auto),
every mission with no gunner, and the seven built-in missions one by one with both gunners,
then writes the Markdown tables and checks the targets. --probe plays only the named
missions one by one (auto and none) and prints one line each, for tuning a script.
Runs go six at a time, each its own flakton-sim process.
"""
import argparse
import json
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

EPISODES = {1: 10, 2: 10, 3: 10, 4: 5}
BUILT_IN = ["LEVEL101", "LEVEL102", "LEVEL201", "LEVEL202", "LEVEL301", "LEVEL302", "LEVEL401"]
SKILL_NAMES = {1: "Novice", 2: "Pro", 3: "Ace"}


def mission_names(episode):
    return ["LEVEL%d%02d" % (episode, m) for m in range(1, EPISODES[episode] + 1)]


def run(sim, args):
    done = subprocess.run([sim, "--json"] + args, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit("flakton-sim %s: %s" % (" ".join(args), done.stderr.strip()))
    return json.loads(done.stdout)


def run_all(sim, jobs, arg_lists):
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda a: run(sim, a), arg_lists))


def mean(values, digits=1):
    values = list(values)
    return "-" if not values else ("%.*f" % (digits, statistics.mean(values)))


def single_args(mission, skill, seed, gunner):
    return ["--mission", mission, "--skill", str(skill), "--seed", str(seed), "--gunner", gunner]


# ---- the campaign -------------------------------------------------------------------------


def campaign_rows(results, episode, seeds):
    """Per mission of the episode: what the campaign runs of one skill made of it."""
    rows = []
    for name in mission_names(episode):
        played = [m for r in results for m in r["missions"] if m["mission"] == name]
        won = [m for m in played if m["outcome"] == "won"]
        rows.append({
            "mission": name,
            "played": len(played),
            "won": len(won),
            "won2": sum(1 for m in won if m["tries"] <= 2),
            "won1": sum(1 for m in won if m["tries"] == 1),
            "tries": mean((m["tries"] for m in played), 2),
            "time": mean(m["time"] for m in won),
            "saved": [m["buildingsSaved"] for m in won],
            "accuracy": mean(m["accuracy"] for m in played),
            "score": mean((m["score"] for m in played), 0),
            "seeds": seeds,
        })
    return rows


def campaign_table(rows, buildings):
    lines = ["| Mission | Won in 1 try | Won in ≤ 2 | Won in ≤ 3 | Mean tries | Time to win (s) "
             "| Buildings saved | Accuracy % | Campaign score |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        total = buildings.get(r["mission"], 0)
        saved = "-" if not r["saved"] else "%.1f / %d" % (statistics.mean(r["saved"]), total)
        lines.append("| %s | %d/%d | %d/%d | %d/%d | %s | %s | %s | %s | %s |" % (
            r["mission"], r["won1"], r["seeds"], r["won2"], r["seeds"], r["won"], r["seeds"], r["tries"],
            r["time"], saved, r["accuracy"], r["score"]))
    return lines


# ---- one mission at a time ----------------------------------------------------------------


def outcome_counts(results):
    return {k: sum(1 for r in results if r["outcome"] == k) for k in ("won", "lost", "running")}


def single_line(results):
    c = outcome_counts(results)
    return "won %2d lost %2d running %2d | time %6s | score %7s | accuracy %5s | saved %s" % (
        c["won"], c["lost"], c["running"], mean(r["time"] for r in results), mean((r["score"] for r in results), 0),
        mean(r["stats"]["accuracy"] for r in results),
        mean(r["stats"]["buildingsLeft"] for r in results))


def probe(o):
    skills = [int(s) for s in o.skills.split(",")]
    arg_lists, keys = [], []
    for mission in o.probe:
        for skill in skills:
            for gunner in o.gunners.split(","):
                for seed in range(1, o.seeds + 1):
                    arg_lists.append(single_args(mission, skill, seed, gunner))
                    keys.append((mission, skill, gunner))
    results = run_all(o.sim, o.jobs, arg_lists)
    grouped = {}
    for key, result in zip(keys, results):
        grouped.setdefault(key, []).append(result)
    for (mission, skill, gunner), rs in grouped.items():
        total = rs[0]["stats"]["buildingsAtStart"]
        print("%s skill %d %-4s: %s / %d" % (mission, skill, gunner, single_line(rs), total))


# ---- the whole table ----------------------------------------------------------------------


def table(o):
    skills = [int(s) for s in o.skills.split(",")]
    seeds = range(1, o.seeds + 1)
    all_missions = [m for e in EPISODES for m in mission_names(e)]
    campaign_jobs = [(e, s, n) for e in EPISODES for s in skills for n in seeds]
    none_jobs = [(m, s, n) for m in all_missions for s in skills for n in seeds]
    built_in_jobs = [(m, s, n) for m in BUILT_IN for s in skills for n in seeds]
    arg_lists = ([["--campaign", str(e), "--skill", str(s), "--seed", str(n), "--gunner", "auto"]
                  for e, s, n in campaign_jobs] +
                 [single_args(m, s, n, "none") for m, s, n in none_jobs] +
                 [single_args(m, s, n, "auto") for m, s, n in built_in_jobs])
    results = run_all(o.sim, o.jobs, arg_lists)
    campaign = results[:len(campaign_jobs)]
    none = results[len(campaign_jobs):len(campaign_jobs) + len(none_jobs)]
    built_in_auto = results[len(campaign_jobs) + len(none_jobs):]

    none_by = {}
    for (m, s, _), r in zip(none_jobs, none):
        none_by.setdefault((m, s), []).append(r)
    buildings = {m: none_by[(m, skills[0])][0]["stats"]["buildingsAtStart"] for m in all_missions}
    auto_by = {}
    for (m, s, _), r in zip(built_in_jobs, built_in_auto):
        auto_by.setdefault((m, s), []).append(r)

    out = ["# The campaign played by the simulator", "",
           "Made by `tools/sim/campaign_table.py --seeds %d --skills %s` with the Release build "
           "(`build/bin/flakton-sim`), seeds 1 to %d. Each episode is played as the shell plays "
           "it: `flakton-sim --campaign E --skill S --seed N --gunner auto` (next mission after a "
           "win, the same mission again after a loss with the score put back, at most 3 tries a "
           "mission; an episode stops at a mission not won in 3 tries). Times, buildings saved and "
           "accuracy are of the try that ended the mission; the score is the campaign's after the "
           "mission's end screen." % (o.seeds, o.skills, o.seeds), ""]
    if 3 not in skills:
        out += ["Ace (skill 3) is left out: it plays exactly as Pro (the skill changes only the "
                "Novice hit points and speeds, and Ace takes the Pro row of the crush bonus), so "
                "its runs give the same outcomes, times and scores as those at skill 2.", ""]
    problems = []
    for episode in EPISODES:
        out += ["## Episode %s" % {1: "I", 2: "II", 3: "III", 4: "Xmas pack"}[episode], ""]
        for skill in skills:
            runs = [r for (e, s, _), r in zip(campaign_jobs, campaign) if e == episode and s == skill]
            rows = campaign_rows(runs, episode, o.seeds)
            out += ["### %s (skill %d), gunner auto" % (SKILL_NAMES[skill], skill), ""]
            out += campaign_table(rows, buildings) + [""]
            for r in rows:
                if skill == 1 and r["won2"] < 9:
                    problems.append("%s: won in two tries in %d of %d seeds at Novice" %
                                    (r["mission"], r["won2"], o.seeds))
                if skill > 1 and r["won"] < 5:
                    problems.append("%s: won in %d of %d seeds at %s" %
                                    (r["mission"], r["won"], o.seeds, SKILL_NAMES[skill]))

    out += ["## No gunner", "",
            "Every mission alone, `flakton-sim --mission LEVELeMM --skill S --seed N --gunner none` "
            "(600 s at most). A mission that only asks to survive may be won without a gunner.", "",
            "| Mission | " + " | ".join("%s lost | won | running | time (s)" % SKILL_NAMES[s] for s in skills) + " |",
            "|---|" + "---|---|---|---|" * len(skills)]
    for m in all_missions:
        cells = []
        for s in skills:
            c = outcome_counts(none_by[(m, s)])
            cells.append("%d | %d | %d | %s" % (c["lost"], c["won"], c["running"],
                                                mean(r["time"] for r in none_by[(m, s)])))
            if c["lost"] < o.seeds:
                problems.append("%s: with no gunner at %s lost %d, won %d, running %d of %d" %
                                (m, SKILL_NAMES[s], c["lost"], c["won"], c["running"], o.seeds))
        out.append("| %s | %s |" % (m, " | ".join(cells)))
    out += [""]

    out += ["## The seven built-in missions", "",
            "Each mission alone, `flakton-sim --mission LEVELeMM --skill S --seed N --gunner G`; "
            "means over the %d seeds." % o.seeds, "",
            "| Mission | Skill | Gunner | Won | Lost | Running | Time (s) | Score | Accuracy % |",
            "|---|---|---|---|---|---|---|---|---|"]
    for m in BUILT_IN:
        for s in skills:
            for gunner, rs in (("auto", auto_by[(m, s)]), ("none", none_by[(m, s)])):
                c = outcome_counts(rs)
                out.append("| %s | %d | %s | %d | %d | %d | %s | %s | %s |" % (
                    m, s, gunner, c["won"], c["lost"], c["running"], mean(r["time"] for r in rs),
                    mean((r["score"] for r in rs), 0), mean(r["stats"]["accuracy"] for r in rs)))
    out += ["", "## Targets not met", ""] + (["- " + p for p in problems] or ["None."]) + [""]
    text = "\n".join(out)
    if o.out == "-":
        print(text)
    else:
        with open(o.out, "w", encoding="utf-8") as f:
            f.write(text)
        print("\n".join(["targets not met:"] + problems) if problems else "all targets met")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sim", default="build/bin/flakton-sim")
    p.add_argument("--seeds", type=int, default=10)
    p.add_argument("--skills", default="1,2,3")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--out", default="docs/campaign-table.md")
    p.add_argument("--probe", nargs="+", metavar="LEVELeMM")
    p.add_argument("--gunners", default="auto,none", help="for --probe")
    o = p.parse_args()
    if o.probe:
        probe(o)
    else:
        table(o)


if __name__ == "__main__":
    main()
